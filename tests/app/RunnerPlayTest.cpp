// The headless runner end to end: the real main scene and levels, scripted runs, the trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/runner/PlayCommand.h"
#include "platform/store/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class RunnerPlay : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() /
            ("runner-play-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        options_.assets = RUNNER_ASSETS_DIR;
        options_.store = ":memory:";
        options_.trace = (folder_ / "trace.jsonl").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string WriteFile(const std::string& name, const std::string& text) {
        const fs::path path = folder_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    std::vector<json> Trace() const {
        std::vector<json> lines;
        std::ifstream in(options_.trace);
        for (std::string line; std::getline(in, line);)
            lines.push_back(json::parse(line));
        return lines;
    }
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

TEST_F(RunnerPlay, AWholeRunOnTheFirstLevelEndsOnTheDanceGroundWithTheWinPopup) {
    options_.script = WriteFile("run.json", kStartAndSteer);
    options_.seconds = 14;
    ASSERT_EQ(RunPlay(options_), 0);
    const std::vector<json> trace = Trace();

    const auto loads = Events(trace, "level_load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]["level"], 0);
    EXPECT_EQ(loads[0]["name"], "Tutorial");
    EXPECT_EQ(loads[0]["blocking"], true);

    const auto starts = Events(trace, "run_start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NEAR(starts[0]["t"].get<double>(), 0.5, 0.02);

    const auto ends = Events(trace, "run_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["outcome"], "dance");
    const auto popups = Events(trace, "popup");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]["kind"], "win");
    // The dance ground opens the win popup half a second after the character reaches it.
    EXPECT_NEAR(popups[0]["t"].get<double>() - ends[0]["t"].get<double>(), 0.5, 1e-6);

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
    const json onBridge = Trace().back()["position"];
    EXPECT_GT(onBridge[0].get<double>(), 10.55);         // it did steer right
    EXPECT_LT(onBridge[0].get<double>(), 10.55 + 1.25);  // and stayed on the bridge
    EXPECT_GT(onBridge[1].get<double>(), -0.1);          // without falling

    options_.seconds = 16;
    ASSERT_EQ(RunPlay(options_), 0);
    const auto ends = Events(Trace(), "run_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["outcome"], "dance");
}

// The character's collider slides on the ground without friction, so the run holds its speed
// between the velocity changes of the physics steps: 5 units in one second.
TEST_F(RunnerPlay, TheCharacterCoversItsSpeedInOneSecondOnFlatGround) {
    options_.script = WriteFile("run.json", R"({"actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]}]})");
    options_.levels = {"Levels/Straight.json"};
    std::vector<double> forward;
    for (double seconds : {2.0, 3.0}) {
        options_.seconds = seconds;
        ASSERT_EQ(RunPlay(options_), 0);
        const json position = Trace().back()["position"];
        EXPECT_NEAR(position[1].get<double>(), 0.0, 0.01);  // on the ground
        forward.push_back(position[2].get<double>());
    }
    EXPECT_NEAR(forward[1] - forward[0], 5.0, 0.01);
}

TEST_F(RunnerPlay, StoredLevelAndLevelFilesFromTheCommandLine) {
    options_.script = WriteFile("run.json", R"({"store": {"CurrentLevel": 4}})");
    options_.levels = {"Levels/Straight.json",
                       std::string(RUNNER_ASSETS_DIR) + "/Levels/Narrow.json"};
    options_.seconds = 0.5;
    ASSERT_EQ(RunPlay(options_), 0);
    const std::vector<json> trace = Trace();
    const auto loads = Events(trace, "level_load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]["level"], 4);
    EXPECT_EQ(loads[0]["name"], "Levels/Straight.json");  // 4 mod 2 in the given rotation
    EXPECT_EQ(trace.back()["level"], 5);
}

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
    options_.seconds = 0.2;
    ASSERT_EQ(RunPlay(options_), 0);
    ASSERT_EQ(RunPlay(options_), 0);
    auto opened = platform::SettingsStore::Open(options_.store);
    EXPECT_EQ(opened.store->GetInt("PlayedLevels", 0), 2);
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
    ASSERT_EQ(shop.size(), 2u);
    EXPECT_EQ(shop[0]["action"], "open");
    EXPECT_EQ(shop[0]["price"], 100);
    EXPECT_EQ(shop[0]["owned"], json::array({0}));
    EXPECT_EQ(shop[1]["action"], "buy");
    const int hat = shop[1]["item"].get<int>();
    EXPECT_GE(hat, 1);
    EXPECT_LE(hat, 6);
    EXPECT_EQ(shop[1]["price"], 200);
    EXPECT_EQ(shop[1]["owned"], json::array({0, hat}));
    EXPECT_EQ(shop[1]["chosen"], hat);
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
    for (int item = 1; item <= 8; ++item)
        script["store"]["StoreItem_" + std::to_string(item)] = 1;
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
    ASSERT_EQ(clicks.size(), 11u);
    EXPECT_EQ(clicks.back()["result"], "hidden");
    EXPECT_EQ(trace.back()["hat"], "Hat0");
    EXPECT_EQ(trace.back()["store"]["UserCoins"], 100000);
}

struct BrokenInput {
    const char* name;
    const char* script;  // written as the run script when set
    const char* scene;   // written into a copy of the assets folder when set
    const char* expectedInError;
};

class RunnerPlayBroken : public RunnerPlay, public ::testing::WithParamInterface<BrokenInput> {};

TEST_P(RunnerPlayBroken, StopsWithStatus2AndLeavesTheStoreAsItWas) {
    const BrokenInput& input = GetParam();
    options_.store = (folder_ / "settings.db").string();
    {
        auto opened = platform::SettingsStore::Open(options_.store);
        opened.store->SetInt("CurrentLevel", 2);
    }
    if (input.script != nullptr)
        options_.script = WriteFile("run.json", input.script);
    if (input.scene != nullptr) {
        const fs::path assets = folder_ / "assets";
        fs::copy(RUNNER_ASSETS_DIR, assets, fs::copy_options::recursive);
        std::ofstream(assets / "Scenes" / "Broken.json") << input.scene;
        options_.assets = assets;
        options_.scene = "Scenes/Broken.json";
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunPlay(options_), 2);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find(input.expectedInError), std::string::npos) << error;

    auto opened = platform::SettingsStore::Open(options_.store);
    EXPECT_EQ(opened.store->GetInt("CurrentLevel", 0), 2);
    EXPECT_EQ(opened.store->GetInt("PlayedLevels", -1), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RunnerPlayBroken,
    ::testing::Values(
        BrokenInput{"BadScriptJson", "{\"actions\": [", nullptr, "run.json: not valid JSON"},
        BrokenInput{"BadAction", R"({"actions": [{"at": 1, "finger": "wiggle"}]})", nullptr,
                    "action 0: \"finger\""},
        BrokenInput{"BadAdAction", R"({"actions": [{"at": 1, "ad": "open"}]})", nullptr,
                    "action 0: \"ad\" must be \"close\""},
        BrokenInput{"UnknownAdsKey", R"({"ads": {"loadSecs": 1}})", nullptr,
                    "\"ads\": unknown key \"loadSecs\""},
        BrokenInput{"BadAdFill", R"({"ads": {"fill": 1.5}})", nullptr, "\"ads\" \"fill\""},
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
                    "levelsPrefabs[1] names level \"Missing\""}),
    [](const ::testing::TestParamInfo<BrokenInput>& row) { return std::string(row.param.name); });

TEST_F(RunnerPlay, LogRecordsGoIntoTheTraceAtTheirGameTimeAndToStderr) {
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
    EXPECT_NE(error.find("[warning] script: frame 15: finger 0 is not down"), std::string::npos)
        << error;
}

TEST_F(RunnerPlay, ProfileLinesEachSecondCarryPhaseTimesAndCountsThatRepeatAcrossRuns) {
    options_.script = WriteFile("run.json", kStartAndSteer);
    options_.seconds = 3;
    EXPECT_EQ(RunPlay(options_), 0);
    EXPECT_TRUE(Events(Trace(), "profile").empty()) << "only with --profile";

    options_.profile = true;
    std::vector<std::vector<json>> runs;
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(RunPlay(options_), 0);
        runs.push_back(Events(Trace(), "profile"));
    }
    const std::vector<json>& profiles = runs[0];
    ASSERT_EQ(profiles.size(), 3u);
    std::int64_t rayCasts = 0;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const json& line = profiles[i];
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
        EXPECT_NEAR(phases, mean["frame"].get<double>(), 0.35);  // each rounded to 0.1 us
        EXPECT_LE(mean["frame"].get<double>(), line["longest_frame_us"].get<double>());
        EXPECT_GT(line["objects"].get<int>(), 10);
        EXPECT_EQ(line["bodies"], 1);  // the character
        EXPECT_GT(line["colliders"].get<int>(), 1);
        rayCasts += line["ray_casts"].get<std::int64_t>();
        // The counts depend on the run's inputs only, the times on the machine. (Routines are
        // left out while the level preload's routine still ends at a time set by its thread.)
        for (const char* count :
             {"frames", "physics_steps", "ray_casts", "objects", "bodies", "colliders", "tweens"}) {
            EXPECT_EQ(line[count], runs[1][i][count]) << count << " in second " << i + 1;
        }
    }
    EXPECT_GT(rayCasts, 0) << "the steering character looks for ledges";
}

}  // namespace
