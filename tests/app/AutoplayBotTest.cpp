// The autoplay bot, the level check and the world hash, on the game's own levels in the real
// main scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/AutoplayBot.h"
#include "app/runner/CheckLevelsCommand.h"
#include "app/runner/PlayCommand.h"
#include "flow/RegisterGameComponents.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/engine/Engine.h"

namespace {

namespace fs = std::filesystem;

// A few seeds here, fewer under the sanitizers; .ci/run compares two tables of 100 seeds a
// level from the command line.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSeedsPerLevel = 2;
#else
constexpr int kSeedsPerLevel = 10;
#endif

// 10,000 frames of 1/60 s.
constexpr double kTenThousandFrames = 10000.0 / 60.0;

const platform::ComponentRegistry& Registry() {
    static const platform::ComponentRegistry* registry = [] {
        auto* made = new platform::ComponentRegistry;  // lives as long as the test program
        platform::RegisterPlatformComponents(*made);
        RegisterGameComponents(*made);
        return made;
    }();
    return *registry;
}

PlayOptions BotOptions(std::uint64_t seed, double seconds) {
    PlayOptions options;
    options.assets = RUNNER_ASSETS_DIR;
    options.store = ":memory:";
    options.seed = seed;
    options.seconds = seconds;
    options.bot = true;
    return options;
}

std::uint64_t HashAfter(PlayOptions options) {
    std::uint64_t hash = 0;
    options.worldHashOut = &hash;
    EXPECT_EQ(RunPlay(options), 0);
    return hash;
}

struct Check {
    int status = -1;
    std::string out;
    std::string err;
};

Check CheckLevels(const runner::CheckLevelsOptions& options,
                  const fs::path& assets = RUNNER_ASSETS_DIR) {
    std::ostringstream out;
    std::ostringstream err;
    Check check;
    check.status = runner::RunCheckLevels(Registry(), assets, options, out, err);
    check.out = out.str();
    check.err = err.str();
    return check;
}

TEST(AutoplayBot, WinsEveryRealLevelWithFingersAndPressesThePopupsButtons) {
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(RUNNER_ASSETS_DIR) / "Levels")) {
        // A person does not win every time either: one of three seeds must win.
        bool won = false;
        for (std::uint64_t seed = 1; seed <= 3 && !won; ++seed) {
            std::vector<BotRun> runs;
            PlayOptions options = BotOptions(seed, 120);
            options.levels = {entry.path().string()};
            options.botRuns = &runs;
            ASSERT_EQ(RunPlay(options), 0) << entry.path();
            // Two runs at least: the popup was answered and the next level started.
            ASSERT_GE(runs.size(), 2u) << entry.path();
            const BotRun& run = runs.front();
            EXPECT_TRUE(run.ended) << entry.path();
            EXPECT_LE(run.crystalsTaken, run.crystalsAvailable) << entry.path();
            EXPECT_GE(run.multiplier, 1.0f) << entry.path();
            if (run.won) {
                won = true;
                EXPECT_GT(run.highestHealth, 1) << entry.path() << ": absorbed nothing";
                EXPECT_GT(run.crystalsTaken, 0) << entry.path();
            }
        }
        EXPECT_TRUE(won) << entry.path();
    }
}

TEST(AutoplayBot, PressesThePopupsAndTheShopsButtonsButNothingUnderAnAdvertisement) {
    // Named for this process: builds whose tests run side by side must not share it.
    const fs::path trace =
        fs::temp_directory_path() / ("runner-bot-trace-" + std::to_string(::getpid()) + ".jsonl");
    PlayOptions options = BotOptions(3, 40);
    options.levels = {"Levels/GreenMeadow.json"};
    options.trace = trace.string();
    options.worldHash = true;
    ASSERT_EQ(RunPlay(options), 0);
    std::ifstream in(trace);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    fs::remove(trace);
    std::set<std::string> clicked;
    bool won = false;
    bool bought = false;
    int adsOnScreen = 0;
    for (const nlohmann::json& line : lines) {
        const std::string event = line["event"];
        if (event == "click") {
            const std::string button = line["button"];
            clicked.insert(button.substr(button.rfind('/', button.rfind('/') - 1) + 1));
            EXPECT_TRUE(line["handled"].get<bool>()) << line.dump();
            EXPECT_EQ(adsOnScreen, 0) << "pressed under an advertisement: " << line.dump();
        }
        if (event == "ad" && line["step"] == "show")
            ++adsOnScreen;
        if (event == "ad" && line["step"] == "close")
            --adsOnScreen;
        if (event == "run_end")
            won = won || line["outcome"] != "death";
        if (event == "shop" && line["action"] == "buy")
            bought = true;
    }
    // The first win pays enough for a hat: the shop opens on the next menu.
    EXPECT_EQ(clicked, (std::set<std::string>{"Popup/BuyBtn", "MainMenu/ShopBtn", "Shop/BuyBtn",
                                              "Shop/CloseBtn"}));
    EXPECT_TRUE(won);
    EXPECT_TRUE(bought);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2]["event"], "world");
    EXPECT_EQ(lines.back()["event"], "summary");
}

TEST(WorldHash, TenThousandFramesGiveTheSameHashOnEveryRerunThroughLevelReloads) {
    // The bot plays the main scene's levels one after another: 10,000 frames hold several
    // level ends, popups, reloads and preloads.
    const std::uint64_t first = HashAfter(BotOptions(7, kTenThousandFrames));
    EXPECT_EQ(HashAfter(BotOptions(7, kTenThousandFrames)), first);
    // A run of one level over and over (each end reloads it) is as exact.
    PlayOptions reloads = BotOptions(7, kTenThousandFrames);
    reloads.levels = {"Levels/HammerHall.json"};
    const std::uint64_t reloaded = HashAfter(reloads);
    EXPECT_EQ(HashAfter(reloads), reloaded);
    EXPECT_NE(reloaded, first);
    // The hash sees a difference of one frame.
    EXPECT_NE(HashAfter(BotOptions(7, kTenThousandFrames + 1.0 / 60.0)), first);
}

TEST(CheckLevels, TheBotsTableOverEveryRealLevelIsTheSameTwiceAndEveryLevelPasses) {
    runner::CheckLevelsOptions options;
    options.runs = kSeedsPerLevel;
    const Check first = CheckLevels(options);
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out.find("never won"), std::string::npos) << first.out;
    const Check second = CheckLevels(options);
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(second.status, first.status);
}

TEST(CheckLevels, ValidationErrorsComeFirstAndThemOrALevelTheBotNeverWinsFailTheCheck) {
    const fs::path folder =
        fs::temp_directory_path() / ("runner-check-levels-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The main scene names every real level, so they all come along.
    for (const char* part : {"Prefabs", "Scenes", "Levels", "Settings"})
        fs::copy(fs::path(RUNNER_ASSETS_DIR) / part, folder / part, fs::copy_options::recursive);
    std::ofstream(folder / "Levels" / "Broken.json")
        << R"({"name": "Broken", "children": [{"name": "Enemy", "components": [)"
        << R"({"type": "EnemyController", "fields": {"health": "many"}}]}]})";

    runner::CheckLevelsOptions options;
    options.runs = 2;
    const Check check = CheckLevels(options, folder);
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.err.find("Broken.json"), std::string::npos) << check.err;
    EXPECT_NE(check.err.find("Enemy"), std::string::npos) << check.err;
    EXPECT_NE(check.err.find("health"), std::string::npos) << check.err;
    // The good levels are still played, and only they.
    EXPECT_NE(check.out.find("GreenMeadow.json"), std::string::npos) << check.out << check.err;
    EXPECT_NE(check.out.find("verdict: ok (won 2 of 2)"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("Broken.json"), std::string::npos) << check.out;

    // A row of red figures across the track early on: no seed gets past it.
    std::string level;
    {
        std::ifstream in(folder / "Levels" / "GreenMeadow.json");
        level.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string first =
        R"({"prefab": "Prefabs/Track/Enemy", "name": "E1", "position": [0, 0, 20], )"
        R"("overrides": {"EnemyController": {"health": 3}}},)";
    const std::size_t at = level.find(first);
    ASSERT_NE(at, std::string::npos) << "GreenMeadow's first figure moved; update this test";
    std::string reds;
    for (const char* x : {"-2.2", "0", "2.2"}) {
        reds += std::string(R"({"prefab": "Prefabs/Track/Enemy", "name": "Red)") + x +
                R"(", "position": [)" + x +
                R"(, 0, 12], "overrides": {"EnemyController": {"health": -50}}},)";
    }
    level.insert(at, reds);
    std::ofstream(folder / "Levels" / "Impossible.json") << level;
    options.levels = "Levels/Impossible.json";
    const Check impossible = CheckLevels(options, folder);
    EXPECT_EQ(impossible.status, 1) << impossible.out << impossible.err;
    EXPECT_NE(impossible.out.find("verdict: never won (won 0 of 2)"), std::string::npos)
        << impossible.out << impossible.err;

    options.levels = "Levels/Nothing*.json";
    const Check none = CheckLevels(options, folder);
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("Levels/Nothing*.json"), std::string::npos) << none.err;
    fs::remove_all(folder);
}

}  // namespace
