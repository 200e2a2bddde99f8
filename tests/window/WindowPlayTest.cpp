/*
 * Runs the game in a window through the command line or RunWindowPlay and judges it by what it
 * leaves behind: exit status, error text, trace, recording and PNG files. The fixture gives each
 * test an empty temporary folder for such files and removes it afterwards. One test replays a
 * window run's recording headless, one checks refused options, and one compares a run disturbed by
 * keys with an undisturbed one. A test that changes an environment variable restores it before its
 * first assertion or skip, so later tests do not inherit the change.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/runner/RunnerMain.h"
#include "app/window/WindowPlay.h"
#include "platform/loop/DeviceTimeOfDay.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The width and height a PNG file's header gives.
std::pair<std::uint32_t, std::uint32_t> PngSize(const fs::path& path) {
    const std::string bytes = FileBytes(path);
    // Width and height are read from bytes 16 to 19 and 20 to 23, so 24 bytes are the least that
    // can be indexed. The compare starts at 1 because the letters follow one other byte. A file
    // that fails either check gives 0 by 0, which makes the size comparison fail instead of
    // reading out of range.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto number = [&](std::size_t at) {
        std::uint32_t value = 0;
        // The highest byte comes first: 0, 0, 2, 28 gives 2 * 256 + 28 = 540. Without the cast a
        // byte of 128 or more could be negative as a char and spoil the higher bits.
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {number(16), number(20)};
}

class WindowPlay : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() /
            ("runner-window-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same seed and test name would bring old files
        // in, so it is removed first.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    std::string WriteFile(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name) << text;
        return Path(name);
    }
    // `runner play ARGS...` with the test assets.
    static int Runner(std::vector<std::string> arguments) {
        // argv will point into these strings, so the insert has to come before the loop: it may
        // move the strings and leave earlier pointers dangling.
        arguments.insert(arguments.begin(), {"runner", "--assets", RUNNER_TEST_ASSETS_DIR});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        return RunnerMain(static_cast<int>(argv.size()), argv.data());
    }

    fs::path folder_;
};

// A tap on the menu's shop button where the window draws it (its 540 x 960 pixels), the shop's
// close, the run's start and steering with fingers: all of it goes into the recording.
constexpr const char* kWindowScript = R"({"store": {"UserCoins": 500},
  "actions": [
    {"at": 0.3, "finger": "down", "x": 475, "y": 885},
    {"at": 0.35, "finger": "up"},
    {"at": 0.8, "click": "UI/Shop/CloseBtn"},
    {"at": 1.0, "joystick": [0, 1]}, {"at": 1.1, "joystick": [0, 0]},
    {"at": 1.4, "finger": "down", "x": 270, "y": 750},
    {"at": 1.5, "finger": "moveTo", "x": 231.25, "y": 750},
    {"at": 1.55, "finger": "up"},
    {"at": 1.6, "drag": [40, 0], "over": 0.4}]})";

TEST_F(WindowPlay, AWindowRunRecordedReplaysHeadlessToTheSameTrace) {
    const std::string script = WriteFile("window.json", kWindowScript);
    // The window takes the user's locale and the device's clock at its start.
    const char* oldLocale = std::getenv("LC_ALL");
    // Copied, because a later setenv may invalidate the text getenv points to. The pointer is
    // still tested afterwards, so that a variable that was unset is unset again and not left
    // empty.
    const std::string restoreLocale = oldLocale != nullptr ? oldLocale : "";
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // Read before the run starts, so that the recorded time is expected at or after it.
    const std::int32_t startedAt = platform::DeviceTimeOfDay().SecondsOfDay();
    const int played =
        Runner({"play", "--window", "--unpaced", "--script", script, "--seconds", "4", "--seed",
                "11", "--store", ":memory:", "--record", Path("recorded.json"), "--trace",
                Path("window.jsonl"), "--screenshot", "0.5=" + Path("shots/menu.png"),
                "--screenshot", "3=" + Path("shots/run.png")});
    if (oldLocale != nullptr) {
        ::setenv("LC_ALL", restoreLocale.c_str(), 1);
    } else {
        ::unsetenv("LC_ALL");
    }
    if (played == kNoDisplay)
        GTEST_SKIP() << "no window could be opened on this machine";
    ASSERT_EQ(played, 0);

    // The pictures, at the window's size in pixels.
    EXPECT_EQ(PngSize(Path("shots/menu.png")), (std::pair<std::uint32_t, std::uint32_t>{540, 960}));
    EXPECT_EQ(PngSize(Path("shots/run.png")), (std::pair<std::uint32_t, std::uint32_t>{540, 960}));

    const json recorded = json::parse(FileBytes(Path("recorded.json")));
    EXPECT_EQ(recorded.at("seed"), 11);
    EXPECT_EQ(recorded.at("screen"), json::array({540, 960}));
    // 4 seconds at 60 frames a second.
    EXPECT_EQ(recorded.at("frames"), 240);
    EXPECT_EQ(recorded.at("store").at("UserCoins"), 500);
    EXPECT_EQ(recorded.at("ads").at("userCloses"), true);
    EXPECT_EQ(recorded.at("locale"), "C.UTF-8");
    const std::optional<std::int32_t> recordedTime =
        platform::TimeOfDay::Parse(recorded.at("timeOfDay").get<std::string>());
    ASSERT_TRUE(recordedTime.has_value());
    // Adding a day before the remainder keeps the difference right across midnight: a start 10 s
    // before it and a recorded time 5 s after it give 15, not a negative number that would pass
    // the check below.
    const std::int32_t late = (*recordedTime - startedAt + platform::TimeOfDay::kSecondsPerDay) %
                              platform::TimeOfDay::kSecondsPerDay;
    EXPECT_LE(late, 60) << "the device's time at the start";

    // Headless, with nothing but the recording: the same trace, byte for byte.
    ASSERT_EQ(Runner({"play", "--script", Path("recorded.json"), "--store", ":memory:", "--trace",
                      Path("replayed.jsonl")}),
              0);
    const std::string windowTrace = FileBytes(Path("window.jsonl"));
    EXPECT_EQ(FileBytes(Path("replayed.jsonl")), windowTrace);
    // The tap went to the shop button above the joystick canvas: the run starts only with the
    // joystick at 1 s.
    const std::size_t runStart = windowTrace.find("\"event\":\"run_start\"");
    ASSERT_NE(runStart, std::string::npos);
    // The search goes back from the event to the nearest record start. Nine characters are
    // compared, up to and including the comma, so a time such as 1.05 does not pass for 1.0.
    EXPECT_EQ(windowTrace.compare(windowTrace.rfind("{\"t\":", runStart), 9, "{\"t\":1.0,"), 0)
        << windowTrace.substr(windowTrace.rfind("{\"t\":", runStart), 40);
    EXPECT_NE(windowTrace.find("\"event\":\"shop\""), std::string::npos) << "the tap opened it";
    EXPECT_NE(windowTrace.find("\"event\":\"summary\""), std::string::npos);
}

TEST_F(WindowPlay, BadScreenshotAndRecordOptionsAreRefusedBeforeAnythingIsPlayed) {
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;
    };
    const Case cases[] = {
        {{"--window", "--screenshot", "1.5"}, "--screenshot 1.5: expected SECONDS=FILE"},
        {{"--window", "--screenshot", "soon=a.png"}, "expected SECONDS=FILE"},
        {{"--window", "--screenshot", "-1=a.png"}, "expected SECONDS=FILE"},
        {{"--window", "--screenshot", "2="}, "names no file"},
        {{"--screenshot", "2=a.png"}, "--screenshot: needs --window"},
        {{"--unpaced"}, "--unpaced: needs --window"},
        {{"--record", "/nonexistent-folder/run.json"},
         "--record /nonexistent-folder/run.json: "
         "the recording could not be written"},
    };
    // The expected text need only occur somewhere in stderr, so other output around it does not
    // matter. Status 2 tells a refusal from a played run, which returns 0.
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"play", "--store", ":memory:"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ::testing::internal::CaptureStderr();
        const int status = Runner(arguments);
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.arguments.back();
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// Escape pauses (the frames stop while the loop goes on), Escape again goes on, and F12 saves a
// picture into the user's data folder; neither changes what the game does.
TEST_F(WindowPlay, EscapePausesAndF12SavesAScreenshotWithoutChangingTheRun) {
    // Both runs get the same settings except for the trace file, so the key presses are the
    // difference that the final comparison tests.
    auto options = [&](const std::string& trace) {
        PlayOptions play;
        play.assets = RUNNER_TEST_ASSETS_DIR;
        play.store = ":memory:";
        play.seconds = 2.0;
        play.secondsGiven = true;
        play.timeOfDayGiven = true;
        play.localeGiven = true;
        play.window = true;
        play.unpaced = true;
        play.bot = true;
        play.trace = Path(trace);
        return play;
    };
    auto press = [](SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        // SDL copies the event into its queue, so the local variable may go out of scope.
        SDL_PushEvent(&event);
    };
    // The user's data folder is moved into the test's own folder, where the picture is looked for
    // below and TearDown removes it.
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string restoreData = oldData != nullptr ? oldData : "";
    ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    PlayOptions keyed = options("keyed.jsonl");
    int roundsAtThirty = 0;
    keyed.beforeWindowEvents = [&](long framesDone) {
        // The count goes up on each call made with 30 frames done. The first such call pushes
        // Escape and the 25th pushes it again, so reaching 25 takes a loop that keeps calling
        // while the frame count stands still.
        if (framesDone == 30 && roundsAtThirty++ == 0)
            press(SDLK_ESCAPE);
        if (framesDone == 30 && roundsAtThirty == 25)
            press(SDLK_ESCAPE);
        if (framesDone == 60)
            press(SDLK_F12);
    };
    const int played = RunWindowPlay(keyed);
    if (oldData != nullptr) {
        ::setenv("XDG_DATA_HOME", restoreData.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    if (played == kNoDisplay)
        GTEST_SKIP() << "no window could be opened on this machine";
    ASSERT_EQ(played, 0);
    EXPECT_GE(roundsAtThirty, 25) << "no frame was played while paused";

    std::vector<fs::path> pictures;
    // The iterator throws when the folder does not exist, so a run that saved nothing fails here.
    for (const auto& entry : fs::directory_iterator(folder_ / "runner" / "screenshots"))
        pictures.push_back(entry.path());
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(PngSize(pictures.front()), (std::pair<std::uint32_t, std::uint32_t>{540, 960}));

    ASSERT_EQ(RunWindowPlay(options("plain.jsonl")), 0);
    EXPECT_EQ(FileBytes(Path("keyed.jsonl")), FileBytes(Path("plain.jsonl")));
}

}  // namespace
