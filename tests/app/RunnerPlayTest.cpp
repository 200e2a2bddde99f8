// The headless runner end to end: the real main scene and levels, scripted runs, the trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/PlayCommand.h"
#include "app/runner/RunnerMain.h"
#include "app/runner/ValidateCommand.h"
#include "flow/RegisterGameComponents.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/store/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Binary mode keeps line endings and zero bytes as they are on disk, which the byte-for-byte
// comparisons rest on. A file that cannot be opened gives an empty string, not an error, so two
// missing files would compare equal; callers check the run's status first or know that the file
// exists.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RunnerPlay : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder carries the test's name, so tests running at the same time don't share files.
        // For the parameterized tests that name contains a slash ("StopsWith.../BadScriptJson"),
        // which makes the folder a nested one.
        folder_ =
            fs::temp_directory_path() /
            ("runner-play-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left its folder behind, and stale files would break the
        // tests that count or list what is in it. The create step must make parent folders too,
        // because of the slash in parameterized names.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        options_.assets = RUNNER_TEST_ASSETS_DIR;  // the game's assets and the test levels
        // With an in-memory store each RunPlay starts from nothing, so a test can call it several
        // times and compare the results. Tests about kept progress or the store file itself set a
        // path instead.
        options_.store = ":memory:";
        options_.trace = (folder_ / "trace.jsonl").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Writes the text under the test's folder, replacing an earlier file of that name, and returns
    // the full path for use as an option. The stream is a temporary that closes at the end of its
    // statement, so the text is on disk before a run reads it.
    std::string WriteFile(const std::string& name, const std::string& text) {
        const fs::path path = folder_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    // Parses the trace that options_.trace names at the time of the call, one JSON value per line.
    // Each run replaces the file, so this shows the latest run to that path; keep the returned
    // vector to compare with a later one. A line that is not JSON throws and fails the test. A
    // missing file gives an empty vector, on which back() is undefined, so check the status of
    // RunPlay before using the result.
    std::vector<json> Trace() const {
        std::vector<json> lines;
        std::ifstream in(options_.trace);
        for (std::string line; std::getline(in, line);)
            lines.push_back(json::parse(line));
        return lines;
    }
    // Copies the matching lines in trace order, so an index into the result is the order in which
    // the events happened. A line without an "event" key throws from at(), which makes that key a
    // rule for the whole trace.
    static std::vector<json> Events(const std::vector<json>& trace, const std::string& name) {
        std::vector<json> found;
        for (const json& line : trace) {
            if (line.at("event") == name)
                found.push_back(line);
        }
        return found;
    }

    fs::path folder_;
    PlayOptions options_;
};

constexpr const char* kStartAndSteer = R"({"actions": [
    {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
    {"at": 1.0, "drag": [-100, 0], "over": 0.3, "x": 540, "y": 1500}]})";

// The drag's direction is not the point here; the run has to get from the first stick push to the
// finish within 14 s of game time. The later test with emptied references plays the same script
// for the same time and expects the same outcome.
TEST_F(RunnerPlay, AWholeRunOnTheFirstLevelEndsOnTheDanceGroundWithTheWinPopup) {
    options_.script = WriteFile("run.json", kStartAndSteer);
    options_.levels = {"Levels/Tutorial.json"};
    options_.seconds = 14;
    ASSERT_EQ(RunPlay(options_), 0);
    const std::vector<json> trace = Trace();

    const auto loads = Events(trace, "level_load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]["level"], 0);
    EXPECT_EQ(loads[0]["name"], "Levels/Tutorial.json");
    EXPECT_EQ(loads[0]["blocking"], true);

    const auto starts = Events(trace, "run_start");
    ASSERT_EQ(starts.size(), 1u);
    // The push comes at 0.5 s and a frame lasts 1/60 s, about 0.017 s, so the tolerance allows the
    // start to be one frame off but not two.
    EXPECT_NEAR(starts[0]["t"].get<double>(), 0.5, 0.02);

    const auto ends = Events(trace, "run_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["outcome"], "dance");
    const auto popups = Events(trace, "popup");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]["kind"], "win");
    // The dance ground opens the win popup half a second after the character reaches it.
    EXPECT_NEAR(popups[0]["t"].get<double>() - ends[0]["t"].get<double>(), 0.5, 1e-6);

    // The summary is the last line of a trace, so back() finds it. Its level is one more than the
    // level_load line's: 0 gives 1 here, and 4 gives 5 in the stored-level test, where no run is
    // played, so the win is not what adds the one. PlayedLevels likewise grows in runs that end
    // before the player does anything.
    const json summary = trace.back();
    EXPECT_EQ(summary["event"], "summary");
    EXPECT_EQ(summary["Multiplier"], 11.0);
    EXPECT_EQ(summary["level"], 1);
    EXPECT_EQ(summary["health"], 1);
    EXPECT_EQ(summary["label"], "1");
    EXPECT_EQ(summary["store"]["PlayedLevels"], 1);
    EXPECT_EQ(summary["store"]["InterAds"], 3);
    EXPECT_EQ(summary["store"]["OpenItems"], "0");
    EXPECT_FALSE(summary["store"]["StartLevel"].get<std::string>().empty());
    EXPECT_EQ(Events(trace, "haptic").front()["type"], "selection");
}

TEST_F(RunnerPlay, TheLedgeGuardHoldsTheCharacterOnANarrowBridge) {
    // A long drag to the right while the character runs on the bridge (2.5 units wide).
    options_.script = WriteFile("run.json", R"({"actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
        {"at": 6.0, "drag": [600, 0], "over": 1.0, "x": 300, "y": 1500}]})");
    options_.levels = {"Levels/Narrow.json"};
    options_.seconds = 10;  // on the bridge, before the finish centres the character
    ASSERT_EQ(RunPlay(options_), 0);
    // A position is [x, height, forward]. The level's centre line is at x = 10.55 and the bridge
    // is 2.5 wide, so its right edge lies at 10.55 + 1.25 = 11.80. The character must end between
    // those two values: above the first shows that the drag had an effect, below the second that
    // the guard stopped it.
    const json onBridge = Trace().back()["position"];
    EXPECT_GT(onBridge[0].get<double>(), 10.55);         // it did steer right
    EXPECT_LT(onBridge[0].get<double>(), 10.55 + 1.25);  // and stayed on the bridge
    EXPECT_GT(onBridge[1].get<double>(), -0.1);          // without falling

    // This plays the same script again from the beginning, not six seconds more of the run above.
    // The longer time takes the character off the bridge and to the finish, which shows that being
    // held at the edge doesn't stop the run.
    options_.seconds = 16;
    ASSERT_EQ(RunPlay(options_), 0);
    const auto ends = Events(Trace(), "run_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["outcome"], "dance");
}

// The screen a script names is the camera's: the same drag in half the pixels of half the screen
// steers as far, and a size change mid-run applies from its frame. Recorded window runs rely on
// it (RunRecorder.h).
TEST_F(RunnerPlay, TheScriptsScreenSizeIsTheCamerasAndAChangeAppliesFromItsFrame) {
    // Plays a script for two seconds and returns the character's final x. The status is checked
    // with EXPECT because an ASSERT returns without a value, which a lambda returning a double
    // cannot do.
    auto x = [&](const std::string& script) {
        options_.script = WriteFile("run.json", script);
        options_.seconds = 2.0;
        EXPECT_EQ(RunPlay(options_), 0);
        return Trace().back()["position"][0].get<double>();
    };
    // The same start without a drag. Subtracting its x leaves the sideways movement that the drag
    // alone caused, negative to the left, whatever x the level starts at.
    const double straight = x(R"({"actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]}]})");
    auto sideways = [&](const std::string& script) { return x(script) - straight; };
    const double phone = sideways(R"({"actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
        {"at": 1.0, "drag": [-100, 0], "over": 0.3, "x": 540, "y": 1500}]})");
    // Each pixel value is half of the one above: the drag is 50 of 540 instead of 100 of 1080, and
    // the touch point (270, 750) instead of (540, 1500). As shares of the screen they are equal,
    // so the character must end in the same place.
    const double half = sideways(R"({"screen": [540, 960], "actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
        {"at": 1.0, "drag": [-50, 0], "over": 0.3, "x": 270, "y": 750}]})");
    // At 60 frames a second the drag at 1.0 s begins on frame 60, so the size changes one frame
    // before it. If the change came in late, part of the drag would be measured against the larger
    // screen and the result would fall short.
    const double changed = sideways(R"({"actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
        {"frame": 59, "screen": [540, 960]},
        {"at": 1.0, "drag": [-50, 0], "over": 0.3, "x": 270, "y": 750}]})");
    // The control case: the halved drag with the screen left at its usual size. It has to steer
    // clearly less, or the two matches above could come from steering that ignores the drag's
    // length. Both values are negative, so less steering is the greater number.
    const double halfDragOnThePhone = sideways(R"({"actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
        {"at": 1.0, "drag": [-50, 0], "over": 0.3, "x": 270, "y": 750}]})");
    EXPECT_LT(phone, -0.1) << "the drag steers";
    EXPECT_NEAR(half, phone, 1e-3);
    EXPECT_NEAR(changed, phone, 1e-3);
    EXPECT_GT(halfDragOnThePhone, phone + 0.05) << "half the pixels of the big screen steer less";
}

// The character's collider slides on the ground without friction, so the run holds its speed
// between the velocity changes of the physics steps: 5 units in one second.
TEST_F(RunnerPlay, TheCharacterCoversItsSpeedInOneSecondOnFlatGround) {
    options_.script = WriteFile("run.json", R"({"actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]}]})");
    options_.levels = {"Levels/Straight.json"};
    std::vector<double> forward;
    // Two separate runs with the same inputs, one a second longer than the other. The difference
    // of their forward positions covers the second from 2.0 to 3.0 alone, so the wait until 0.5 s
    // and the way the run gets going cancel out and the speed can be checked to a centimetre in 5
    // units.
    for (double seconds : {2.0, 3.0}) {
        options_.seconds = seconds;
        ASSERT_EQ(RunPlay(options_), 0);
        const json position = Trace().back()["position"];
        EXPECT_NEAR(position[1].get<double>(), 0.0, 0.01);  // on the ground
        forward.push_back(position[2].get<double>());
    }
    EXPECT_NEAR(forward[1] - forward[0], 5.0, 0.01);
}

// A short level with one of several track objects on the centre line, in this order: a
// crystal, a reverse booster, a red enemy (green once reversed), a trap and a wall too strong
// to break.
constexpr const char* kTrackLevel = R"({"name": "TrackObjects",
 "components": [{"type": "LevelDescriptionControllerScript", "fields": {
   "startLength": {"object": "Start"}, "endLength": {"object": "End"},
   "enemies": [{"component": "Enemy", "type": "EnemyController"}]}}],
 "children": [
  {"name": "Start", "position": [10.55, 0, 0]},
  {"name": "End", "position": [10.55, 0, 60]},
  {"name": "Track", "position": [10.55, -0.5, 30], "scale": [5, 1, 70],
   "components": [{"type": "BoxCollider"}]},
  {"name": "Crystal", "tag": "Collectible", "position": [10.55, 0, 6],
   "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "center": [0, 0.5, 0]}},
    {"type": "CrystalControllerScript", "fields": {
      "pickEffectParticles": {"component": "Crystal/Burst"}, "model": {"object": "Crystal/Model"},
      "magicDust": {"object": "Crystal/Dust"}}}],
   "children": [{"name": "Model"}, {"name": "Dust"},
    {"name": "Burst", "components": [{"type": "ParticleSystem", "fields": {"playOnAwake": false}}]}]},
  {"name": "Reverse", "position": [10.55, 0, 10],
   "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "center": [0, 0.5, 0]}},
    {"type": "ReverseBoosterControllerScript"}]},
  {"name": "Enemy", "position": [10.55, 0, 16],
   "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "center": [0, 0.5, 0]}},
    {"type": "EnemyController", "fields": {
      "enemyAnimator": {"component": "Enemy/Model"}, "model": {"object": "Enemy/Model"},
      "enemyMeshRenderer": [{"component": "Enemy/Model/Body"}],
      "greenMaterial": {"MainColor": "#00FF00", "ShadedColor": "#008000", "RimColor": "#80FF80"},
      "redMaterial": {"MainColor": "#FF0000", "ShadedColor": "#800000", "RimColor": "#FF8080"},
      "changeColorDuration": 0.3, "health": -3, "healthLbl": {"component": "Enemy/Label"},
      "consumeParticles": {"component": "Enemy/Consume"},
      "consumeRedParticles": {"component": "Enemy/ConsumeRed"}}}],
   "children": [
    {"name": "Model", "components": [{"type": "Animator"}],
     "children": [{"name": "Body", "components": [{"type": "MeshRenderer", "fields": {"mesh": "cube"}}]}]},
    {"name": "Label", "position": [0, 2, 0], "components": [{"type": "Text"}]},
    {"name": "Consume", "components": [{"type": "ParticleSystem", "fields": {"playOnAwake": false}}]},
    {"name": "ConsumeRed", "components": [{"type": "ParticleSystem", "fields": {"playOnAwake": false}}]}]},
  {"name": "Spikes", "position": [10.55, 0, 22],
   "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "center": [0, 0.5, 0]}},
    {"type": "TrapControllerScript", "fields": {"model": {"object": "Spikes/Model"}, "health": 1}}],
   "children": [{"name": "Model"}]},
  {"name": "Wall", "layer": 2, "position": [10.55, 0, 30],
   "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [5, 2, 0.5], "center": [0, 1, 0]}},
    {"type": "WallControllerScript", "fields": {
      "health": 5, "multiplier": 3, "priceLbl": {"component": "Wall/Price"},
      "bricks": [{"component": "Wall/Brick"}]}}],
   "children": [
    {"name": "Brick", "layer": 2, "position": [0, 0.5, 0.6],
     "components": [{"type": "RigidBody", "fields": {"isKinematic": true}}, {"type": "BoxCollider"}]},
    {"name": "Price", "position": [0, 2.5, 0], "components": [{"type": "Text"}]}]}]})";

TEST_F(RunnerPlay, TheTraceShowsEachTrackObjectsFirstContactAndTheWallThatStoppedTheRun) {
    options_.script = WriteFile("run.json", kStartAndSteer);
    const fs::path assets = folder_ / "assets";
    // The level is added to a private copy of the assets, because the trace names levels relative
    // to the assets folder and the real folder must not change. The copy is made without
    // overwriting, so the target has to be absent, as it is in a fresh test folder.
    fs::copy(RUNNER_ASSETS_DIR, assets, fs::copy_options::recursive);
    std::ofstream(assets / "Levels" / "TrackObjects.json") << kTrackLevel;
    options_.assets = assets;
    options_.levels = {"Levels/TrackObjects.json"};
    options_.seconds = 12;
    ASSERT_EQ(RunPlay(options_), 0);
    const std::vector<json> trace = Trace();

    // Each contact is joined into one text of kind, object and health after the contact, so a
    // single comparison covers order, repeats and values. Health goes 1 at the crystal, 1 at the
    // booster, 1 + 3 = 4 at the reversed enemy, 4 - 1 = 3 at the trap. The wall asks for 5, so 3
    // is not enough and the run ends there. A second contact with the same object would add an
    // entry and fail.
    std::vector<std::string> contacts;
    for (const json& contact : Events(trace, "contact")) {
        contacts.push_back(contact["kind"].get<std::string>() + " " +
                           contact["object"].get<std::string>() + " " +
                           std::to_string(contact["health"].get<int>()));
    }
    // The reversal turned the enemy's -3 into +3.
    EXPECT_EQ(contacts,
              (std::vector<std::string>{"crystal Crystal 1", "reverse Reverse 1", "enemy Enemy 4",
                                        "trap Spikes 3", "wall Wall 3"}));
    // The wall has two kinds of line: the contact checked above, and this one with its verdict.
    // The verdict carries the wall's own health-independent multiplier of 3 even though the wall
    // held.
    const auto walls = Events(trace, "wall");
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(walls[0]["result"], "stuck");
    EXPECT_EQ(walls[0]["object"], "Wall");
    EXPECT_EQ(walls[0]["multiplier"], 3.0);
    const auto ends = Events(trace, "run_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["outcome"], "stuck");
    const json summary = trace.back();
    EXPECT_EQ(summary["CrystalsCount"], 1);
    EXPECT_EQ(summary["Multiplier"], 2.0);
    EXPECT_EQ(summary["health"], 3);
}

// A broken track object is refused when its level loads, naming the object and the field.
TEST_F(RunnerPlay, ALevelWithABrokenTrackObjectIsRefusedAtLoad) {
    // One way to damage the level: the text to find in kTrackLevel, its replacement, and a part of
    // the message that must reach stderr. The search text has to match the level's text character
    // by character, spaces included.
    struct Breakage {
        const char* from;
        const char* to;
        const char* expected;
    };
    // The rows cover different ways for a required field to be absent. An emptied list is reported
    // as an empty list, while a null entry in a list, a key left out and a key set to null are
    // each reported as a missing reference; for the list entry the message adds its index, as in
    // "enemies[0]".
    const Breakage breakages[] = {
        {R"("bricks": [{"component": "Wall/Brick"}])", R"("bricks": [])",
         R"(object "Wall", component WallControllerScript, field "bricks": required list is empty)"},
        {R"("enemies": [{"component": "Enemy", "type": "EnemyController"}])",
         R"("enemies": [null])",
         R"(component LevelDescriptionControllerScript, field "enemies[0]": required reference is missing)"},
        {R"("healthLbl": {"component": "Enemy/Label"},)", "",
         R"(object "Enemy", component EnemyController, field "healthLbl": required reference is missing)"},
        {R"("model": {"object": "Spikes/Model"}, )", "",
         R"(object "Spikes", component TrapControllerScript, field "model": required reference is missing)"},
        {R"("magicDust": {"object": "Crystal/Dust"})", R"("magicDust": null)",
         R"(object "Crystal", component CrystalControllerScript, field "magicDust": required reference is missing)"},
    };
    const fs::path assets = folder_ / "assets";
    fs::copy(RUNNER_ASSETS_DIR, assets, fs::copy_options::recursive);
    options_.assets = assets;
    options_.levels = {"Levels/TrackObjects.json"};
    options_.seconds = 1;
    for (const Breakage& b : breakages) {
        // Each round starts from the whole level again, so it holds exactly one fault and the
        // message can't come from an earlier row.
        std::string level = kTrackLevel;
        const std::size_t at = level.find(b.from);
        // If the level's text is edited and no longer contains the fragment, the test must stop
        // here. Otherwise replace() would get npos as its position and throw an error that says
        // nothing about the cause.
        ASSERT_NE(at, std::string::npos) << b.from;
        level.replace(at, std::string(b.from).size(), b.to);
        std::ofstream(assets / "Levels" / "TrackObjects.json") << level;
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunPlay(options_), 2) << b.expected;
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(b.expected), std::string::npos) << error;
    }
}

TEST_F(RunnerPlay, StoredLevelAndLevelFilesFromTheCommandLine) {
    // The script's "store" part fills the settings before the game starts, so the game sees a
    // player who has already reached level 4 without four levels having to be played.
    options_.script = WriteFile("run.json", R"({"store": {"CurrentLevel": 4}})");
    options_.levels = {"Levels/Straight.json",
                       std::string(RUNNER_TEST_ASSETS_DIR) + "/Levels/Narrow.json"};
    options_.seconds = 0.5;
    ASSERT_EQ(RunPlay(options_), 0);
    const std::vector<json> trace = Trace();
    const auto loads = Events(trace, "level_load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]["level"], 4);
    EXPECT_EQ(loads[0]["name"], "Levels/Straight.json");  // 4 mod 2 in the given rotation
    EXPECT_EQ(trace.back()["level"], 5);
}

// One path names a button that exists but is hidden, the other names nothing in the scene. Neither
// fails the run: the status stays 0 and each click gets a trace line with handled set to false, so
// a script's author finds the mistake in the trace.
TEST_F(RunnerPlay, AClickOnAHiddenButtonIsReportedAndDoesNothing) {
    options_.script = WriteFile("run.json", R"({"actions": [
        {"at": 0.2, "click": "UI/PopupCanvas/Popup/OkBtn"},
        {"at": 0.3, "click": "UI/No/Such/Button"}]})");
    options_.seconds = 0.5;
    ASSERT_EQ(RunPlay(options_), 0);
    const auto clicks = Events(Trace(), "click");
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0]["button"], "UI/PopupCanvas/Popup/OkBtn");
    EXPECT_EQ(clicks[0]["handled"], false);
    EXPECT_EQ(clicks[0]["result"], "hidden");
    EXPECT_EQ(clicks[1]["handled"], false);
}

TEST_F(RunnerPlay, ProgressIsKeptInTheStoreFileAcrossRuns) {
    options_.store = (folder_ / "settings.db").string();
    // Too short for a run to start, and there is no script to start one, so the count of 2 comes
    // from opening the game twice on the same store file. A store that was not written on the way
    // out, or not read on the way in, would leave 1.
    options_.seconds = 0.2;
    ASSERT_EQ(RunPlay(options_), 0);
    ASSERT_EQ(RunPlay(options_), 0);
    auto opened = platform::SettingsStore::Open(options_.store);
    EXPECT_EQ(opened.store->GetInt("PlayedLevels", 0), 2);
}

// Steering, a win, the popup, and a preload handed over late: everything a trace can vary in.
constexpr const char* kLateLoad = R"({"loadFrames": 90, "actions": [
    {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
    {"at": 1.0, "drag": [-100, 0], "over": 0.3, "x": 540, "y": 1500},
    {"at": 2.5, "drag": [180, 40], "over": 0.7}]})";

TEST_F(RunnerPlay, TheSameInputsWriteTheSameTraceByteForByte) {
    options_.levels = {"Levels/Tutorial.json", "Levels/Straight.json"};
    options_.script = WriteFile("run.json", kLateLoad);
    options_.seconds = 14;
    std::vector<std::string> traces;
    // The third run does the background loads and the ad network's work on the main thread, as
    // a build without threads does: the trace is the same.
    for (int run = 0; run < 3; ++run) {
        // A fresh store file each time: the same starting store.
        options_.store = (folder_ / ("settings" + std::to_string(run) + ".db")).string();
        // A file for each run, because a run replaces the trace it is pointed at. The store path
        // differs too; a shared one would give the second run the progress of the first and with
        // it another trace.
        options_.trace = (folder_ / ("trace" + std::to_string(run) + ".jsonl")).string();
        // Runs 0 and 1 use worker threads and run 2 does not. Comparing 0 with 1 shows that thread
        // timing doesn't reach the trace, and comparing 0 with 2 that the place where the work is
        // done doesn't either.
        options_.workerThreads = run < 2;
        ASSERT_EQ(RunPlay(options_), 0);
        traces.push_back(FileBytes(options_.trace));
    }
    options_.workerThreads = true;
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(traces[0], traces[2]);

    // options_.trace still names the last file, the one from the run without worker threads. As
    // the three files are equal, the checks below hold for each of them.
    const std::vector<json> trace = Trace();
    // The preload is handed over after exactly the script's 90 frames, whatever the machine.
    const auto preloads = Events(trace, "preload");
    ASSERT_EQ(preloads.size(), 1u);
    // 90 frames at 60 a second are 1.5 s of game time. The tolerance is far below a frame, so
    // being a single frame early or late fails.
    EXPECT_NEAR(preloads[0]["t"].get<double>(), 1.5, 1e-6);
    EXPECT_EQ(preloads[0]["path"], "Levels/Straight.json");
    EXPECT_EQ(preloads[0]["ok"], true);
    // The start's time of day is the runner's, not the wall clock's.
    EXPECT_EQ(trace.back()["store"]["StartLevel"], "12:00:00");
    EXPECT_EQ(Events(trace, "run_end").at(0)["outcome"], "dance");
    EXPECT_EQ(trace.back()["storeHash"].get<std::string>().size(), 16u);
    EXPECT_EQ(trace.back()["playerHash"].get<std::string>().size(), 16u);

    // One line tells runs apart: another steer moves the character, another start time changes
    // the store.
    options_.script = WriteFile("other.json", R"({"actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
        {"at": 1.0, "drag": [-101, 0], "over": 0.3, "x": 540, "y": 1500}]})");
    options_.store = ":memory:";
    options_.seconds = 3;
    options_.timeOfDay = "23:59:58";
    ASSERT_EQ(RunPlay(options_), 0);
    // This run wrote over the last trace file, but the lines it is compared with were parsed into
    // `trace` before that and are not affected.
    const json other = Trace().back();
    EXPECT_NE(other["playerHash"], trace.back()["playerHash"]);
    EXPECT_NE(other["storeHash"], trace.back()["storeHash"]);
    // The run starts half a second in, within the same second.
    EXPECT_EQ(other["store"]["StartLevel"], "23:59:58");
}

// The clock starts one second before midnight and the push comes 2.5 s into the game: 23:59:59 +
// 2.5 s is 00:00:01.5, stored without its fraction as 00:00:01. The run has to last longer than
// 2.5 s, or no start would be stored.
TEST_F(RunnerPlay, TheTimeOfDayAdvancesWithGameTimeAndWrapsAtMidnight) {
    options_.script = WriteFile("run.json", R"({"actions": [{"at": 2.5, "joystick": [0, 1]}]})");
    options_.seconds = 3;
    options_.timeOfDay = "23:59:59";
    ASSERT_EQ(RunPlay(options_), 0);
    EXPECT_EQ(Trace().back()["store"]["StartLevel"], "00:00:01");
}

// The culture comes from --locale, not from the machine: the stored start time follows its time
// format, and the trace's own numbers stay JSON whatever the locale.
TEST_F(RunnerPlay, TheStartTimeFollowsTheGivenLocale) {
    options_.script = WriteFile("run.json", kStartAndSteer);
    options_.seconds = 3;
    options_.timeOfDay = "15:04:05";
    ASSERT_EQ(RunPlay(options_), 0);
    // Kept as the reference for the German run below. The start at 0.5 s falls in the same second
    // as the given time, so the stored text is 15:04:05 exactly.
    const std::string inC = FileBytes(options_.trace);
    EXPECT_EQ(Trace().back()["store"]["StartLevel"], "15:04:05");

    options_.locale = "en_US.UTF-8";
    // This call is both the availability check and the run under test. The run above was accepted
    // with the same options, so a status of 2 here comes from the locale, the one option that
    // changed. The trace read afterwards belongs to this run.
    if (RunPlay(options_) == 2)
        GTEST_SKIP() << "the locale en_US.UTF-8 is not installed; tools/install-deps generates it";
    EXPECT_EQ(Trace().back()["store"]["StartLevel"], "03:04:05 PM");

    // A comma for the decimal separator changes no number of the trace.
    options_.locale = "de_DE.UTF-8";
    if (RunPlay(options_) == 2)
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed; tools/install-deps generates it";
    // The whole files can be compared because German time is written on the 24-hour clock too, so
    // StartLevel reads 15:04:05 in both. The difference left to show up would be a number such as
    // 0,5 in place of 0.5, which would no longer be JSON.
    EXPECT_EQ(FileBytes(options_.trace), inC);
}

// 2147483647 is the largest 32-bit signed integer. Opening the game adds one to PlayedLevels, and
// a plain addition would overflow, which in C++ is undefined and in practice often gives a
// negative count. The value has to stay where it is.
TEST_F(RunnerPlay, CountersAtTheTopOfTheirRangeStayThere) {
    options_.script = WriteFile("run.json", R"({"store": {"PlayedLevels": 2147483647}})");
    options_.seconds = 0.1;
    ASSERT_EQ(RunPlay(options_), 0);
    EXPECT_EQ(Trace().back()["store"]["PlayedLevels"], 2147483647);
}

TEST_F(RunnerPlay, ATraceThatCannotBeWrittenFailsTheRun) {
    // On Linux this device can be opened like a file, but each write to it fails as if the disk
    // were full. That reaches the case where the trace opens well and fails later, which a bad
    // path would not.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    options_.trace = "/dev/full";
    options_.seconds = 1;
    testing::internal::CaptureStderr();
    // Status 3 sets a failure to write the result apart from status 2, which the other tests see
    // when a run is refused before it starts.
    EXPECT_EQ(RunPlay(options_), 3);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("the trace could not be written"),
              std::string::npos);
}

// Files the run reads are never overwritten by its trace, and a --store that names some other
// kind of file is left alone; each refusal leaves every file as it was.
TEST_F(RunnerPlay, TheTraceAndTheStoreNeverOverwriteTheRunsOwnFiles) {
    const fs::path store = folder_ / "settings.db";
    {
        // The inner block closes the store before its bytes are recorded further down. A store
        // still open could change the file or keep a journal beside it, and the comparison would
        // then blame the run.
        auto opened = platform::SettingsStore::Open(store);
        opened.store->SetInt("CurrentLevel", 1);
    }
    const fs::path assets = folder_ / "assets";
    fs::copy(RUNNER_TEST_ASSETS_DIR, assets, fs::copy_options::recursive);
    const std::string script = WriteFile("run.json", R"({"actions": []})");
    fs::create_symlink(store, folder_ / "link.db");

    struct Case {
        std::string store;
        std::string trace;
        std::string expected;
    };
    // The first three traces are the run's own store or script under another spelling: the plain
    // path, a symbolic link and a path with "." in it, so comparing path texts alone would let the
    // last two through. Then come the scene, a level, and a prefab, which is refused for lying in
    // the assets folder and not as an input. In the last two rows the store option is the wrong
    // one: it names a level and the script.
    const std::vector<Case> cases = {
        {store.string(), store.string(), "names an input of the run"},
        {store.string(), (folder_ / "link.db").string(), "names an input of the run"},
        {store.string(), (folder_ / "." / "run.json").string(), "names an input of the run"},
        {store.string(), (assets / "Scenes" / "Main.json").string(), "names an input of the run"},
        {store.string(), (assets / "Levels" / "GreenMeadow.json").string(),
         "names an input of the run"},
        {store.string(), (assets / "Prefabs" / "Hats" / "Hat3.json").string(),
         "names a file in the assets folder"},
        {(assets / "Levels" / "Narrow.json").string(), (folder_ / "trace.jsonl").string(),
         "is not a settings store"},
        {script, (folder_ / "trace.jsonl").string(), "is not a settings store"},
    };
    // The contents before the first case. They are compared after each row, so a damaged file is
    // reported with the row that damaged it.
    std::vector<std::pair<fs::path, std::string>> files;
    for (const fs::path& file :
         {store, fs::path(script), assets / "Scenes" / "Main.json",
          assets / "Levels" / "GreenMeadow.json", assets / "Levels" / "Narrow.json",
          assets / "Prefabs" / "Hats" / "Hat3.json"}) {
        files.emplace_back(file, FileBytes(file));
    }
    options_.assets = assets;
    options_.script = script;
    options_.seconds = 0.5;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.store + " / " + row.trace);
        options_.store = row.store;
        options_.trace = row.trace;
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunPlay(options_), 2);
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(row.expected), std::string::npos) << error;
        for (const auto& [file, bytes] : files)
            EXPECT_EQ(FileBytes(file), bytes) << file;
        // The last two rows name this trace. Their refusal comes from the store, and it must come
        // before the trace file is created.
        EXPECT_FALSE(fs::exists(folder_ / "trace.jsonl"));
    }
}

// A damaged store is moved aside by a run that goes on; a refused run puts it back.
TEST_F(RunnerPlay, ARefusedRunPutsADamagedStoreBack) {
    options_.store = (folder_ / "settings.db").string();
    // The length 16 takes in the terminating zero of the literal: 15 characters plus that zero are
    // the header with which an SQLite 3 file begins. With 4080 more bytes the file is 4096 long.
    // The header makes it look like a store, so it is handled as a damaged one and not refused as
    // some other kind of file.
    const std::string damaged = std::string("SQLite format 3", 16) + std::string(4080, 'x');
    WriteFile("settings.db", damaged);
    // The names of whatever lies beside the store: a moved-aside copy, a journal or a trace. It
    // reads the folder anew at each call, so one lambda serves both the refused run and the
    // successful one.
    auto otherFiles = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            if (entry.path().filename() != "settings.db")
                names.push_back(entry.path().filename().string());
        }
        return names;
    };
    options_.levels = {"Levels/Missing.json"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunPlay(options_), 2);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("put back"), std::string::npos) << error;
    EXPECT_EQ(FileBytes(options_.store), damaged);
    // Putting the store back is not enough: the refused run must leave no moved-aside copy and no
    // trace in the folder either.
    EXPECT_EQ(otherFiles(), std::vector<std::string>{});

    // With no levels given, the run uses the scene's own, and the same damaged store no longer
    // meets a reason to refuse. This time it stays moved aside and a new store takes its place.
    options_.levels.clear();
    options_.seconds = 0.1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunPlay(options_), 0);
    // The text is not checked here; the call is needed to end the capture and give stderr back to
    // the tests that follow.
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> moved = otherFiles();
    ASSERT_EQ(moved.size(), 2u);  // the damaged file, and the trace
    EXPECT_NE(FileBytes(options_.store), damaged);
}

// The program as a user runs it: usage errors give status 2 and a short message.
TEST_F(RunnerPlay, BadCommandLinesExitWithStatus2AndAShortMessage) {
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;
    };
    // 309 nines are just under 1e309, while the largest double is about 1.8e308. The number is
    // well formed but fits no double and no integer seed, so it tests overflow in parsing and not
    // bad syntax. Its length also puts the limit on the message size to the test.
    const std::string digits309(309, '9');
    const std::vector<Case> cases = {
        {{"play", "--seconds", "nan"}, "--seconds: must be from 0 to 86400"},
        {{"play", "--seconds", "-1"}, "--seconds: must be from 0 to 86400"},
        {{"play", "--seconds", "inf"}, "--seconds: must be from 0 to 86400"},
        {{"play", "--seconds", "86400.5"}, "--seconds: must be from 0 to 86400"},
        {{"play", "--seconds", digits309}, "--seconds: must be from 0 to 86400"},
        {{"play", "--seconds", "ten"}, "--seconds"},
        {{"play", "--seed", digits309}, "--seed"},
        {{"play", "--time-of-day", "24:00:00"}, "--time-of-day: expected HH:MM:SS"},
        {{"play", "--time-of-day", "7:00"}, "--time-of-day: expected HH:MM:SS"},
        {{"play", "--locale", "xx_NOWHERE.UTF-8"}, "--locale: the locale \"xx_NOWHERE.UTF-8\""},
        {{"play", "--wiggle"}, "--wiggle"},
        {{}, "A subcommand is required"},
        {{"play", "--scene", "Scenes/None.json"}, "Scenes/None.json"},
    };
    for (const Case& row : cases) {
        std::vector<std::string> arguments = {"runner", "--assets", RUNNER_ASSETS_DIR};
        // The row's arguments go between the assets option, which stands before the subcommand,
        // and the store option, which has to follow it. The in-memory store keeps a command line
        // that is wrongly accepted from writing to a real store.
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        arguments.insert(arguments.end(), {"--store", ":memory:"});
        // For the row without a subcommand, cutting the list back to the program name and the
        // assets option removes --store again. The missing subcommand is then the one thing wrong
        // with the line.
        if (row.arguments.empty())
            arguments.resize(3);
        std::string shown;
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            // argv points into the strings of `arguments`, so that vector must not change between
            // here and the call. The pointers are writable because main's argv is, which is why
            // the loop takes each string by reference and not as a copy.
            argv.push_back(argument.data());
            shown += argument.substr(0, 20) + " ";
        }
        SCOPED_TRACE(shown);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunnerMain(static_cast<int>(argv.size()), argv.data()), 2);
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(row.expected), std::string::npos) << error;
        // A limit on length keeps a whole usage page, or a long argument echoed several times, out
        // of the message.
        EXPECT_LT(error.size(), 400u) << error;
    }
}

TEST_F(RunnerPlay, TheShopScriptBuysTheSameHatForTheSameSeedAndTheCharacterWearsIt) {
    // 150 coins: the first purchase (100) goes through, the second (200) does not; the tap on
    // the locked slot 8 only plays its haptic.
    options_.script = std::string(RUNNER_ASSETS_DIR) + "/Scripts/shop.json";
    options_.seed = 7;
    options_.seconds = 3;
    ASSERT_EQ(RunPlay(options_), 0);
    const std::vector<json> trace = Trace();

    const auto shop = Events(trace, "shop");
    // The script tries to buy twice, yet there is one "open" and one "buy" line: the purchase that
    // the player can't afford and the tap on a locked slot write no shop event.
    ASSERT_EQ(shop.size(), 2u);
    EXPECT_EQ(shop[0]["action"], "open");
    EXPECT_EQ(shop[0]["price"], 100);
    EXPECT_EQ(shop[0]["owned"], json::array({0}));
    EXPECT_EQ(shop[1]["action"], "buy");
    // The hat is drawn at random, so the test reads it once from the trace and checks the other
    // places against it: the owned list, the chosen item, the hat worn and the stored settings.
    // The draw stays within 1 to 6, although the shop has slots up to 8; 0 is owned from the
    // start.
    const int hat = shop[1]["item"].get<int>();
    EXPECT_GE(hat, 1);
    EXPECT_LE(hat, 6);
    // The line shows the price after the purchase. It went from 100 to 200, and 150 - 100 = 50
    // coins are left, which is why the second attempt can't succeed.
    EXPECT_EQ(shop[1]["price"], 200);
    EXPECT_EQ(shop[1]["owned"], json::array({0, hat}));
    EXPECT_EQ(shop[1]["chosen"], hat);
    // Handled means that the button received the click, not that something was bought: the refused
    // purchase and the locked slot count as handled too.
    for (const json& click : Events(trace, "click"))
        EXPECT_EQ(click["handled"], true) << click.dump();
    EXPECT_EQ(Events(trace, "haptic").size(), 2u);  // the game's start, and the slot tap

    const json& summary = trace.back();
    ASSERT_EQ(summary["event"], "summary");
    EXPECT_EQ(summary["hat"], "Hat" + std::to_string(hat));
    EXPECT_EQ(summary["store"]["UserCoins"], 50);
    EXPECT_EQ(summary["store"]["OpenItems"], "0," + std::to_string(hat));
    EXPECT_EQ(summary["store"]["ChoosenStoreItem"], hat);

    // The same inputs write the same trace; the hat comes from the seed.
    ASSERT_EQ(RunPlay(options_), 0);
    EXPECT_EQ(Trace(), trace);
    std::set<int> hats;
    // Twelve seeds for six hats are bound to repeat some, so asking for twelve different results
    // would be wrong. Two different ones are enough to show that the seed takes part in the draw.
    // If a seed led to no purchase, at(1) would throw instead of reading past the end.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        options_.seed = seed;
        ASSERT_EQ(RunPlay(options_), 0);
        hats.insert(Events(Trace(), "shop").at(1)["item"].get<int>());
    }
    EXPECT_GT(hats.size(), 1u);
}

TEST_F(RunnerPlay, EveryShopSlotOfTheMainScenePicksItsOwnHat) {
    // Every hat owned: each slot button may be chosen, and the buy button is hidden.
    json script = {{"store", {{"OpenItems", "0,1,2,3,4,5,6,7,8"}, {"UserCoins", 100000}}},
                   {"actions", {{{"at", 0.2}, {"click", "UI/Canvas/MainMenu/ShopBtn"}}}}};
    // The scene gets both records of ownership: the OpenItems list and a StoreItem_ entry for each
    // of the hats 1 to 8. Hat 0 has no entry of this kind here.
    for (int item = 1; item <= 8; ++item)
        script["store"]["StoreItem_" + std::to_string(item)] = 1;
    // Slots are clicked from 8 down to 0, a tenth of a second apart: slot 8 at 0.3 s and slot 0 at
    // 0.3 + 0.8 = 1.1 s. Hat 0 comes last, so the summary must show Hat0, and a slot wired to the
    // wrong item shows up as a wrong number in the order.
    for (int item = 8; item >= 0; --item) {
        script["actions"].push_back(
            {{"at", 0.3 + 0.1 * (8 - item)}, {"click", "UI/Shop/Slot" + std::to_string(item)}});
    }
    script["actions"].push_back({{"at", 1.5}, {"click", "UI/Shop/BuyBtn"}});
    options_.script = WriteFile("run.json", script.dump());
    options_.seconds = 1.6;
    ASSERT_EQ(RunPlay(options_), 0);
    const std::vector<json> trace = Trace();

    std::vector<int> picked;
    for (const json& event : Events(trace, "shop")) {
        if (event["action"] == "pick")
            picked.push_back(event["item"].get<int>());
    }
    EXPECT_EQ(picked, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
    const auto clicks = Events(trace, "click");
    // One click opens the shop, nine pick slots and one tries to buy: 1 + 9 + 1 = 11. The last is
    // reported as hidden, and the untouched 100000 coins confirm that it bought nothing.
    ASSERT_EQ(clicks.size(), 11u);
    EXPECT_EQ(clicks.back()["result"], "hidden");
    EXPECT_EQ(trace.back()["hat"], "Hat0");
    EXPECT_EQ(trace.back()["store"]["UserCoins"], 100000);
}

// A row of the table below. It sets either a script or a scene and leaves the other null, so the
// expected text can be traced to one input. The name becomes part of the test's name, where
// GoogleTest accepts letters, digits and underscores, and has to be unique in the table.
struct BrokenInput {
    const char* name;
    const char* script;  // written as the run script when set
    const char* scene;   // written into a copy of the assets folder when set
    const char* expectedInError;
    const char* level = nullptr;  // written there as Levels/Cracked.json when set
};

// A scene whose level controller plays the tutorial, then Straight and Cracked in rotation.
constexpr const char* kSceneWithCrackedLevel =
    R"({"name": "Broken", "components": [{"type": "LevelControllerScript",
        "fields": {"noRepeatLevelsPrefabs": ["Tutorial"], "levelsPrefabs": ["Straight", "Cracked"]}}]})";
// The misspelt field key is the fault itself: two rows of the table depend on this level failing
// to load, and one expects the key in the message. Correcting the spelling would make the level
// load.
constexpr const char* kCrackedLevel = R"({"name": "Cracked", "components": [
    {"type": "LevelDescriptionControllerScript", "fields": {"startLenght": {"object": "Start"}}}]})";

// The table's script text, with two stand-ins for scripts too large to write out: arrays nested
// 100,000 deep in the actions or in the store.
std::string ScriptText(const std::string& script) {
    // The brackets are balanced, so the text is well-formed JSON and can be refused for its depth
    // alone. A parser or a destructor that recurses once per level could use up the stack on it,
    // which would crash the whole test program and not just fail a test.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    if (script == "<deep actions>")
        return "{\"actions\": " + deep + "}";
    if (script == "<deep store>")
        return "{\"store\": {\"UserCoins\": " + deep + "}}";
    return script;
}

// Takes the folder, the options and the helpers from RunnerPlay and adds the table row, so SetUp
// and TearDown give each row a folder of its own.
class RunnerPlayBroken : public RunnerPlay, public ::testing::WithParamInterface<BrokenInput> {};

// The store holds progress (level 2) before each broken run; the run must leave every byte of
// its file, and no journal beside it. Scenes that play refuses, validate refuses too.
TEST_P(RunnerPlayBroken, StopsWithStatus2AndLeavesTheStoreAsItWas) {
    const BrokenInput& input = GetParam();
    options_.store = (folder_ / "settings.db").string();
    {
        auto opened = platform::SettingsStore::Open(options_.store);
        // Counting from 0, the scene with the cracked level plays Tutorial, Straight, then
        // Cracked, so a stored 2 makes the start itself load the broken level. OpenItems adds a
        // second kind of value that has to survive.
        opened.store->SetInt("CurrentLevel", 2);
        opened.store->SetString("OpenItems", "0,4");
    }
    // Read after the block above has closed the store, so these are its final bytes. They are
    // compared as a whole: even a rewrite with the same settings counts as a change.
    const std::string storeBefore = FileBytes(options_.store);
    if (input.script != nullptr && std::string(input.script) == "<folder>") {
        fs::create_directories(folder_ / "run.json");
        options_.script = (folder_ / "run.json").string();
    } else if (input.script != nullptr) {
        options_.script = WriteFile("run.json", ScriptText(input.script));
    }
    if (input.scene != nullptr) {
        const fs::path assets = folder_ / "assets";
        // The copy is taken from the folder that SetUp chose, so options_.assets may be pointed at
        // the copy only after this. The row's scene is added beside the real one under its own
        // name, which is then passed as the scene option.
        fs::copy(options_.assets, assets, fs::copy_options::recursive);
        std::ofstream(assets / "Scenes" / "Broken.json") << input.scene;
        if (input.level != nullptr)
            std::ofstream(assets / "Levels" / "Cracked.json") << input.level;
        options_.assets = assets;
        options_.scene = "Scenes/Broken.json";
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunPlay(options_), 2);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find(input.expectedInError), std::string::npos) << error;

    EXPECT_EQ(FileBytes(options_.store), storeBefore);
    // These are the endings of the files SQLite can keep beside a database: the write-ahead log,
    // its shared memory and the rollback journal. One left behind would mean that a write was
    // begun or the store was not closed properly.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(options_.store + suffix)) << suffix;
    EXPECT_FALSE(fs::exists(options_.trace));

    // The validate command has to agree with play on broken scenes, so the same text is looked for
    // in its output. It gets a registry with the platform's and the game's components, since a
    // type it doesn't know would give another message. It reports a broken scene with status 1,
    // where play exits with 2.
    if (input.scene != nullptr) {
        platform::ComponentRegistry registry;
        platform::RegisterPlatformComponents(registry);
        RegisterGameComponents(registry);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runner::RunValidate(registry, options_.assets, {options_.scene}, out, err), 1);
        EXPECT_NE(err.str().find(input.expectedInError), std::string::npos) << err.str();
    }
}

// Several numbers sit at or past a limit. 1e400 is too large for a double, 1e308 fits a double but
// no float, and 1e39 is past the largest float, about 3.4e38. 1e6 s fits a float but exceeds a
// run's 86400 s. 18446744073709551615 is the largest unsigned 64-bit integer, and -2147483649 is
// one below the smallest signed 32-bit one. A script row gives a null scene and a scene row a null
// script. The function at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RunnerPlayBroken,
    ::testing::Values(
        BrokenInput{"BadScriptJson", "{\"actions\": [", nullptr, "run.json: not valid JSON"},
        BrokenInput{"BadAction", R"({"actions": [{"at": 1, "finger": "wiggle"}]})", nullptr,
                    "action 0: \"finger\""},
        BrokenInput{"TimeBeyondADouble", R"({"actions": [{"at": 1e400, "joystick": [0, 1]}]})",
                    nullptr, "run.json: not valid JSON"},
        BrokenInput{"TimeBeyondAFloat", R"({"actions": [{"at": 1e308, "joystick": [0, 1]}]})",
                    nullptr, "action 0: \"at\": 1e+308 does not fit a float"},
        BrokenInput{"TimeBeyondTheLongestRun", R"({"actions": [{"at": 1e6, "joystick": [0, 1]}]})",
                    nullptr, "action 0: \"at\": 1000000 s is beyond the longest run"},
        BrokenInput{"NegativeTime", R"({"actions": [{"at": -1, "joystick": [0, 1]}]})", nullptr,
                    "action 0: \"at\" must not be negative"},
        BrokenInput{"LongDrag", R"({"actions": [{"at": 1, "drag": [10, 0], "over": 1e6}]})",
                    nullptr, "action 0: \"over\": 1000000 s is beyond the longest run"},
        BrokenInput{"HugeDelta",
                    R"({"actions": [{"at": 1, "finger": "move", "dx": 1e39, "dy": 0}]})", nullptr,
                    "action 0: \"dx\": 1e+39 does not fit a float"},
        BrokenInput{"UnknownActionKey",
                    R"({"actions": [{"at": 1, "joystick": [0, 1], "over": 2}]})", nullptr,
                    "action 0: unknown key \"over\" for a joystick action"},
        BrokenInput{"UnknownTopKey", R"({"action": []})", nullptr, "unknown key \"action\""},
        BrokenInput{"StoredBeyond32Bits", R"({"store": {"UserCoins": 18446744073709551615}})",
                    nullptr, "store \"UserCoins\": 18446744073709551615 does not fit"},
        BrokenInput{"StoredBelow32Bits", R"({"store": {"UserCoins": -2147483649}})", nullptr,
                    "store \"UserCoins\": -2147483649 does not fit"},
        BrokenInput{"LoadFramesZero", R"({"loadFrames": 0})", nullptr, "\"loadFrames\" must be"},
        BrokenInput{"DeepActions", "<deep actions>", nullptr, "nested deeper than"},
        BrokenInput{"DeepStore", "<deep store>", nullptr, "nested deeper than"},
        BrokenInput{"FolderAsScript", "<folder>", nullptr, "run.json: is a folder"},
        BrokenInput{"BadAdAction", R"({"actions": [{"at": 1, "ad": "open"}]})", nullptr,
                    "action 0: \"ad\" must be \"close\""},
        BrokenInput{"UnknownAdsKey", R"({"ads": {"loadSecs": 1}})", nullptr,
                    "\"ads\": unknown key \"loadSecs\""},
        BrokenInput{"BadAdFill", R"({"ads": {"fill": 1.5}})", nullptr, "\"ads\" \"fill\""},
        BrokenInput{"UserClosesNotABool", R"({"ads": {"userCloses": 1}})", nullptr,
                    "\"ads\" \"userCloses\": must be true or false"},
        BrokenInput{"AtAndFrame", R"({"actions": [{"at": 1, "frame": 60, "ad": "close"}]})",
                    nullptr, "action 0: \"at\" or \"frame\", not both"},
        BrokenInput{"FrameZero", R"({"actions": [{"frame": 0, "ad": "close"}]})", nullptr,
                    "action 0: \"frame\" must be a whole number from 1"},
        BrokenInput{"FrameFraction", R"({"actions": [{"frame": 1.5, "ad": "close"}]})", nullptr,
                    "action 0: \"frame\" must be a whole number from 1"},
        BrokenInput{"NegativeFingerId", R"({"actions": [{"frame": 1, "finger": "up", "id": -1}]})",
                    nullptr, "action 0: \"id\" must be a finger number"},
        BrokenInput{"MoveToWithoutY", R"({"actions": [{"frame": 1, "finger": "moveTo", "x": 5}]})",
                    nullptr, "action 0: \"y\" is missing"},
        BrokenInput{"ScreenOfNoPixels", R"({"screen": [0, 960]})", nullptr,
                    "\"screen\": must be [width, height] in whole pixels"},
        BrokenInput{"ScreenActionOfThreeSides",
                    R"({"actions": [{"frame": 2, "screen": [1, 2, 3]}]})", nullptr,
                    "action 0: \"screen\": must be [width, height]"},
        BrokenInput{"NegativeSeed", R"({"seed": -4})", nullptr, "\"seed\" must be a whole number"},
        BrokenInput{"FramesZero", R"({"frames": 0})", nullptr, "\"frames\" must be a whole number"},
        BrokenInput{"RecordedTimeOfDayBroken", R"({"timeOfDay": "25:00:00"})", nullptr,
                    "--time-of-day: expected HH:MM:SS"},
        BrokenInput{"BotNotABool", R"({"bot": "yes"})", nullptr, "\"bot\" must be true or false"},
        BrokenInput{"LevelsNotTexts", R"({"levels": [3]})", nullptr,
                    "\"levels\": 3 is not a level file"},
        BrokenInput{"NegativeAdDelay", R"({"ads": {"showSeconds": -1}})", nullptr,
                    "\"ads\" \"showSeconds\": must be between 0"},
        BrokenInput{
            "UnknownField", nullptr,
            R"({"name": "Broken", "components": [{"type": "PlayerController", "fields": {"speeed": 5}}]})",
            "field \"speeed\""},
        BrokenInput{"EmptyRotation", nullptr,
                    R"({"name": "Broken", "components": [{"type": "LevelControllerScript",
                        "fields": {"noRepeatLevelsPrefabs": ["Tutorial"], "levelsPrefabs": []}}]})",
                    "levelsPrefabs"},
        BrokenInput{"MissingLevelName", nullptr,
                    R"({"name": "Broken", "components": [{"type": "LevelControllerScript",
                        "fields": {"levelsPrefabs": ["Tutorial", "Missing"]}}]})",
                    "levelsPrefabs[1] names level \"Missing\""},
        // The stored level (2) is the broken one: the start loads it and must still write
        // nothing.
        BrokenInput{"StoredLevelBroken", nullptr, kSceneWithCrackedLevel,
                    "Cracked.json: object \"Cracked\", component LevelDescriptionControllerScript, "
                    "field \"startLenght\"",
                    kCrackedLevel},
        // A level the start does not load is checked all the same.
        BrokenInput{"LaterLevelBroken", nullptr,
                    R"({"name": "Broken", "components": [{"type": "LevelControllerScript",
                        "fields": {"noRepeatLevelsPrefabs": ["Tutorial"],
                                   "levelsPrefabs": ["Straight", "Long", "Narrow", "Cracked"]}}]})",
                    "levelsPrefabs[3] names level \"Cracked\" that does not load", kCrackedLevel},
        BrokenInput{"NoLevelAsset", nullptr,
                    R"({"name": "Broken", "components": [{"type": "LevelControllerScript",
                        "fields": {"levelsPrefabs": ["Straight", "Cracked"]}}]})",
                    "levelsPrefabs[1] names level \"Cracked\" that is no level asset",
                    R"({"name": "Cracked"})"}),
    [](const ::testing::TestParamInfo<BrokenInput>& row) { return std::string(row.param.name); });

// Calls `visit(component, objectPath)` for every component of an asset file's object tree.
void ForEachComponent(json& node, const std::string& path,
                      const std::function<void(json&, const std::string&)>& visit) {
    if (node.contains("components")) {
        // Components are passed by reference, so a visitor can edit the tree in place; EditScene
        // relies on this. Visitors that just read use the same walk.
        for (json& component : node["components"])
            visit(component, path);
    }
    if (!node.contains("children"))
        return;
    // The root's own name is left out of the path. The caller passes "", so a child UI of the root
    // gets "UI" and its child Canvas "UI/Canvas", the form in which scripts and error messages
    // name objects. A child without a name counts as "GameObject". Siblings with equal names get
    // equal paths.
    for (json& child : node["children"]) {
        const std::string name = child.value("name", "GameObject");
        ForEachComponent(child, path.empty() ? name : path + "/" + name, visit);
    }
}

// A reference is an object with an "object" or a "component" key. Null, numbers and plain records
// such as a material's colours are not references, so the test that empties references leaves them
// alone.
bool IsReference(const json& value) {
    return value.is_object() && (value.contains("object") || value.contains("component"));
}

// Whether the game's component type marks the field as one it cannot run without; every other
// reference is guarded where it is used.
bool IsRequired(const std::string& type, const std::string& field) {
    // The registry is built at the first call and shared by later ones, since this function is
    // asked about each field of a scene.
    static const platform::ComponentRegistry& registry = *[] {
        auto* all = new platform::ComponentRegistry;  // kept for the whole test run
        platform::RegisterPlatformComponents(*all);
        RegisterGameComponents(*all);
        return all;
    }();
    // An unknown type, like an unknown field below, counts as not required. The test that empties
    // references would then empty it, and the run would show whether that is harmless.
    const auto described = registry.Find(type);
    if (!described)
        return false;
    const int index = described->fields.Find(field);
    return index >= 0 && described->fields.fields[static_cast<std::size_t>(index)].use !=
                             platform::FieldUse::Optional;
}

class RunnerPlayEditedScene : public RunnerPlay {
  protected:
    // A copy of the game's assets whose main scene `edit` changed.
    void EditScene(const std::function<void(json& component, const std::string& path)>& edit) {
        // fs::copy is not told to overwrite, so it throws if the files are already there. A test
        // that edits the scene more than once has to remove this folder in between.
        const fs::path assets = folder_ / "assets";
        fs::copy(RUNNER_TEST_ASSETS_DIR, assets, fs::copy_options::recursive);
        json scene;
        std::ifstream(assets / "Scenes" / "Main.json") >> scene;
        ForEachComponent(scene, "", edit);
        // The reading stream above is a temporary that is already closed, so the file can be
        // written over here. This stream closes at the end of its statement too, and a run started
        // afterwards sees the complete scene.
        std::ofstream(assets / "Scenes" / "Main.json") << scene.dump(1);
        options_.assets = assets;
    }
};

// Each required reference the main scene sets, left out in turn.
TEST_F(RunnerPlayEditedScene, ARequiredReferenceLeftOutIsNamedAndTheRunDoesNotStart) {
    json scene;
    std::ifstream(fs::path(RUNNER_ASSETS_DIR) / "Scenes" / "Main.json") >> scene;
    std::vector<std::pair<std::string, std::string>> required;  // component type, field
    ForEachComponent(scene, "", [&](json& component, const std::string&) {
        // The copy has a name because items() merely refers to its object: called on the temporary
        // that value() returns, it would be left referring to a destroyed object in the loop. A
        // component without fields gives an empty object and no rounds.
        const json fields = component.value("fields", json::object());
        for (const auto& [field, value] : fields.items()) {
            const std::string type = component.at("type");
            if (IsRequired(type, field))
                required.emplace_back(type, field);
        }
    });
    // A wrong key or a change in how fields are marked could leave the list empty, and the loop
    // below would pass without testing anything.
    ASSERT_GE(required.size(), 4u);

    for (const auto& [type, field] : required) {
        std::string where;
        // Removes the field from one component and notes the path of its object for the expected
        // message. The erase stands last in the condition, so it runs only for a component of the
        // right type while no path is noted yet; others of that type keep their field. It returns
        // 1 if the key was there, so a component that lacks it is passed over.
        EditScene([&](json& component, const std::string& path) {
            if (component.at("type") == type && where.empty() && component.contains("fields") &&
                component["fields"].erase(field) == 1)
                where = path;
        });
        const std::string expected = "Scenes/Main.json: object \"" + where + "\", component " +
                                     type + ", field \"" + field +
                                     "\": required reference is missing";

        options_.seconds = 1;  // a run that starts anyway ends
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunPlay(options_), 2) << type << "." << field;
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        // The next round copies the assets afresh, which needs the folder gone and also brings
        // back the field removed in this round.
        fs::remove_all(folder_ / "assets");
    }
}

// Every other reference of the main scene emptied (null, or a list with no entries; records in
// lists keep theirs): the run still starts, plays to its end and writes its summary, with
// nothing to show it on.
TEST_F(RunnerPlayEditedScene, EveryOptionalReferenceEmptiedStillPlaysARun) {
    int emptied = 0;
    EditScene([&](json& component, const std::string&) {
        if (!component.contains("fields"))
            return;
        // `value` refers into the scene, so assigning to it changes the JSON that EditScene writes
        // out. No key is added or removed during the loop, which would disturb the iteration.
        for (auto& [name, value] : component["fields"].items()) {
            if (IsRequired(component.at("type"), name))
                continue;
            // A single reference becomes null and a list of references becomes empty. A list is
            // judged by its first entry, so one that starts with a record is left as it is,
            // together with the references inside the record.
            if (IsReference(value)) {
                value = nullptr;
                ++emptied;
            } else if (value.is_array() && !value.empty() && IsReference(value[0])) {
                value = json::array();
                ++emptied;
            }
        }
    });
    // Makes sure that the walk found a good number of references; a run on a nearly untouched
    // scene would prove little.
    EXPECT_GT(emptied, 20);
    options_.levels = {"Levels/Tutorial.json"};
    options_.script = WriteFile("run.json", kStartAndSteer);
    options_.seconds = 14;
    ASSERT_EQ(RunPlay(options_), 0);
    const std::vector<json> trace = Trace();
    const auto ends = Events(trace, "run_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["outcome"], "dance");
    EXPECT_EQ(trace.back()["event"], "summary");
}

TEST_F(RunnerPlay, LogRecordsGoIntoTheTraceAtTheirGameTimeAndToStderr) {
    // Lifting a finger that was never put down makes the script player log a warning and carry on,
    // a simple way to get exactly one log record. At 60 frames a second 0.25 s is frame 15, the
    // number in the message.
    options_.script = WriteFile("run.json", R"({"actions": [{"at": 0.25, "finger": "up"}]})");
    options_.seconds = 0.5;
    testing::internal::CaptureStderr();
    ASSERT_EQ(RunPlay(options_), 0);
    const std::string error = testing::internal::GetCapturedStderr();
    const auto logs = Events(Trace(), "log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["level"], "warning");
    EXPECT_EQ(logs[0]["message"], "script: frame 15: finger 0 is not down");
    EXPECT_EQ(logs[0].size(), 4u);  // t, event, level, message: no wall time, no thread
    EXPECT_NEAR(logs[0]["t"].get<double>(), 0.25, 1.0 / 60.0);
    // The same text goes to stderr with its level in square brackets, so someone watching the
    // console sees it without opening the trace.
    EXPECT_NE(error.find("[warning] script: frame 15: finger 0 is not down"), std::string::npos)
        << error;
}

TEST_F(RunnerPlay, ProfileLinesEachSecondCarryPhaseTimesAndCountsThatRepeatAcrossRuns) {
    options_.script = WriteFile("run.json", kStartAndSteer);
    options_.seconds = 3;
    // First without the option: an ordinary trace must hold no profile lines, because their times
    // differ from run to run and would break the byte-for-byte comparison of traces.
    EXPECT_EQ(RunPlay(options_), 0);
    EXPECT_TRUE(Events(Trace(), "profile").empty()) << "only with --profile";

    options_.profile = true;
    std::vector<std::vector<json>> runs;
    // Two runs with the same inputs, so the counts of each second can be compared. Both are stored
    // before a reference to the first is taken, since adding to the vector could move its
    // elements.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(RunPlay(options_), 0);
        runs.push_back(Events(Trace(), "profile"));
    }
    const std::vector<json>& profiles = runs[0];
    ASSERT_EQ(profiles.size(), 3u);
    std::int64_t rayCasts = 0;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const json& line = profiles[i];
        // The line for index i closes second i + 1, so three seconds of play give lines at 1, 2
        // and 3 s.
        EXPECT_NEAR(line["t"].get<double>(), static_cast<double>(i + 1), 1e-6);
        EXPECT_EQ(line["frames"], 60);
        EXPECT_EQ(line["physics_steps"], 50);  // 1 s of 0.02 s steps
        const json& mean = line["mean_us"];
        double phases = 0.0;
        for (const char* phase :
             {"input", "physics", "ticks", "tweens_routines", "late_ticks", "destroys"}) {
            ASSERT_TRUE(mean.contains(phase)) << phase;
            phases += mean[phase].get<double>();
        }
        // The six phases should add up to the frame. Each figure is off by at most 0.05 us from
        // rounding, which gives 6 x 0.05 for the phases plus 0.05 for the frame itself, 0.35 in
        // all. A phase that was left out or counted twice would normally exceed this.
        EXPECT_NEAR(phases, mean["frame"].get<double>(), 0.35);  // each rounded to 0.1 us
        EXPECT_LE(mean["frame"].get<double>(), line["longest_frame_us"].get<double>());
        EXPECT_GT(line["objects"].get<int>(), 10);
        EXPECT_EQ(line["bodies"], 1);  // the character
        EXPECT_GT(line["colliders"].get<int>(), 1);
        // Added up over the three seconds, because the run doesn't start until 0.5 s and no single
        // second has to contain a ray cast.
        rayCasts += line["ray_casts"].get<std::int64_t>();
        // The counts depend on the run's inputs only, the times on the machine.
        for (const char* count : {"frames", "physics_steps", "ray_casts", "objects", "bodies",
                                  "colliders", "tweens", "routines"}) {
            // Each second is compared with the same second of the other run, so a difference is
            // reported with the moment it first appears. The times are left out of the list on
            // purpose.
            EXPECT_EQ(line[count], runs[1][i][count]) << count << " in second " << i + 1;
        }
    }
    EXPECT_GT(rayCasts, 0) << "the steering character looks for ledges";
}

}  // namespace
