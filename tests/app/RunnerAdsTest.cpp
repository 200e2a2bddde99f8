// The headless runner with the local ad network: whole loops of runs, popups, payouts and ads
// through the real main scene, read back from the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/PlayCommand.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;  // fields in the order the trace writes them

class RunnerAds : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() /
            ("runner-ads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        options_.assets = RUNNER_TEST_ASSETS_DIR;  // the game's assets and the test levels
        options_.store = ":memory:";
        options_.trace = (folder_ / "trace.jsonl").string();
        // Every level is the tutorial: a run from the first joystick input to its win popup
        // takes 9.07 s.
        options_.levels = {"Levels/Tutorial.json"};
    }
    void TearDown() override { fs::remove_all(folder_); }

    void Script(const std::string& text) {
        const fs::path path = folder_ / "run.json";
        std::ofstream(path) << text;
        options_.script = path.string();
    }
    std::string TraceText() const {
        std::ifstream in(options_.trace);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<json> Trace() const {
        std::vector<json> lines;
        std::istringstream in(TraceText());
        for (std::string line; std::getline(in, line);)
            lines.push_back(json::parse(line));
        return lines;
    }
    // The trace's events of the given names, each as "t name field=value ..." without the
    // frame samples, so a whole sequence compares in one assertion.
    static std::vector<std::string> Lines(const std::vector<json>& trace,
                                          const std::vector<std::string>& names) {
        std::vector<std::string> lines;
        for (const json& line : trace) {
            const std::string name = line.at("event");
            if (std::find(names.begin(), names.end(), name) == names.end())
                continue;
            std::string text = name;
            for (const auto& [key, value] : line.items()) {
                if (key != "t" && key != "event")
                    text += " " + key + "=" +
                            (value.is_string() ? value.get<std::string>() : value.dump());
            }
            lines.push_back(text);
        }
        return lines;
    }

    fs::path folder_;
    PlayOptions options_;
};

// Run, win, the rewarded payout; run, win, the plain payout; run, win, and the third close goes
// through an interstitial; the popup is closed once it has ended. Then a hat from the shop, worn
// on the next run.
TEST_F(RunnerAds, AWholeLoopOfWinsPayoutsAnInterstitialAndAHatFromTheShop) {
    Script(R"({"ads": {"initializeSeconds": 0.2, "loadSeconds": 0.5, "showSeconds": 1.0},
      "store": {"UserCoins": 150},
      "actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
        {"at": 10.0, "click": "UI/PopupCanvas/Popup/BuyBtn"},
        {"at": 12.0, "joystick": [0, 1]}, {"at": 12.1, "joystick": [0, 0]},
        {"at": 21.5, "click": "UI/PopupCanvas/Popup/OkBtn"},
        {"at": 23.0, "joystick": [0, 1]}, {"at": 23.1, "joystick": [0, 0]},
        {"at": 32.5, "click": "UI/PopupCanvas/Popup/OkBtn"},
        {"at": 34.0, "click": "UI/PopupCanvas/Popup/OkBtn"},
        {"at": 34.5, "click": "UI/Canvas/MainMenu/ShopBtn"},
        {"at": 35.0, "click": "UI/Shop/BuyBtn"},
        {"at": 35.5, "click": "UI/Shop/CloseBtn"},
        {"at": 36.0, "joystick": [0, 1]}, {"at": 36.1, "joystick": [0, 0]}]})");
    options_.seconds = 37;
    ASSERT_EQ(RunPlay(options_), 0);
    const std::vector<json> trace = Trace();

    const std::string win =
        "popup kind=win winTxt=0 x 11 priceTxt=0 buyBtn=true okBtn=true okLoseBtn=false";
    const std::vector<std::string> expected = {
        "ad kind=rewarded step=request",
        "ad kind=interstitial step=request",
        "ad kind=rewarded step=loaded",
        "ad kind=interstitial step=loaded",
        // First win: the rewarded ad, its reward on the frame after its end, then the payout.
        win,
        "click button=UI/PopupCanvas/Popup/BuyBtn handled=true result=clicked",
        "ad kind=rewarded step=show",
        "ad kind=rewarded step=close",
        "ad kind=rewarded step=request",
        "ad kind=rewarded step=reward",
        "analytics action=reward_received adType=rewarded_video sdk=admob "
        "placement=[MULTIPLY_BTN]",
        "ad kind=rewarded step=loaded",
        // Second win: the plain button.
        win,
        "click button=UI/PopupCanvas/Popup/OkBtn handled=true result=clicked",
        // Third win: the countdown stands at 1 with an interstitial loaded.
        win,
        "click button=UI/PopupCanvas/Popup/OkBtn handled=true result=clicked",
        "ad kind=interstitial step=show",
        "ad kind=interstitial step=close",
        "ad kind=interstitial step=request",
        // Its close closed the popup.
        "click button=UI/PopupCanvas/Popup/OkBtn handled=false result=hidden",
        "ad kind=interstitial step=loaded",
    };
    std::vector<std::string> seen = Lines(trace, {"ad", "popup", "click", "analytics"});
    ASSERT_GE(seen.size(), expected.size());
    seen.resize(expected.size());  // the shop's clicks follow
    EXPECT_EQ(seen, expected);

    std::vector<std::string> countdown;
    for (const std::string& line : Lines(trace, {"store"})) {
        if (line.find("key=InterAds") != std::string::npos ||
            line.find("key=CurrentLevel") != std::string::npos)
            countdown.push_back(line);
    }
    EXPECT_EQ(countdown, (std::vector<std::string>{
                             "store key=CurrentLevel value=1", "store key=InterAds value=2",
                             "store key=CurrentLevel value=2", "store key=InterAds value=1",
                             "store key=CurrentLevel value=3", "store key=InterAds value=3"}));
    // Then the shop from the menu: one hat for 100 coins, worn on the next run.
    std::vector<json> shop;
    for (const json& line : trace) {
        if (line.at("event") == "shop")
            shop.push_back(line);
    }
    ASSERT_EQ(shop.size(), 2u);
    EXPECT_EQ(shop[0]["action"], "open");
    EXPECT_EQ(shop[0]["price"], 100);
    EXPECT_EQ(shop[1]["action"], "buy");
    const int hat = shop[1]["item"];
    EXPECT_EQ(shop[1]["chosen"], hat);
    EXPECT_EQ(Lines(trace, {"run_start"}).size(), 4u);

    const json summary = trace.back();
    EXPECT_EQ(summary["store"]["CurrentLevel"], 3);
    EXPECT_EQ(summary["store"]["UserCoins"], 50);  // no crystals on this level: payouts of 0
    EXPECT_EQ(summary["store"]["ChoosenStoreItem"], hat);
    EXPECT_EQ(summary["hat"], "Hat" + std::to_string(hat));
}

// A rewarded ad left early pays nothing and sends no analytics; the popup keeps its buttons and
// the plain one still pays. With a fill chance, the same seed fills the same ads: two runs write
// the same trace.
TEST_F(RunnerAds, ARewardedAdLeftEarlyPaysNothingAndRunsRepeatExactly) {
    Script(R"({"ads": {"fill": 0.5, "initializeSeconds": 0.2, "loadSeconds": 0.5,
                       "showSeconds": 5.0},
      "store": {"UserCoins": 7},
      "actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
        {"at": 10.0, "click": "UI/PopupCanvas/Popup/BuyBtn"},
        {"at": 11.0, "ad": "close"},
        {"at": 11.5, "ad": "close"},
        {"at": 12.0, "click": "UI/PopupCanvas/Popup/OkBtn"}]})");
    options_.seconds = 13;
    options_.seed = 1;  // fills the first rewarded ad and its replacement
    ASSERT_EQ(RunPlay(options_), 0);
    const std::vector<json> trace = Trace();
    EXPECT_EQ(Lines(trace, {"ad", "click", "analytics"}),
              (std::vector<std::string>{
                  "ad kind=rewarded step=request", "ad kind=interstitial step=request",
                  "ad kind=rewarded step=loaded", "ad kind=interstitial step=loaded",
                  "click button=UI/PopupCanvas/Popup/BuyBtn handled=true result=clicked",
                  "ad kind=rewarded step=show",
                  "ad kind=rewarded step=close",  // at once, at 11.0
                  "ad kind=rewarded step=request", "ad kind=rewarded step=loaded",
                  // The second close found nothing on screen.
                  "click button=UI/PopupCanvas/Popup/OkBtn handled=true result=clicked"}));
    for (const json& line : trace) {
        if (line.at("event") == "ad" && line.at("step") == "close") {
            EXPECT_EQ(line.at("t"), 11.0);
        }
    }
    EXPECT_EQ(trace.back()["store"]["UserCoins"], 7);
    EXPECT_EQ(trace.back()["store"]["CurrentLevel"], 1);

    const std::string first = TraceText();
    ASSERT_EQ(RunPlay(options_), 0);
    EXPECT_EQ(TraceText(), first);
    options_.seed = 2;  // fills neither kind: the popup offers only the plain button
    ASSERT_EQ(RunPlay(options_), 0);
    EXPECT_EQ(Lines(Trace(), {"popup"}),
              (std::vector<std::string>{"popup kind=win winTxt=0 x 11 priceTxt=0 buyBtn=false "
                                        "okBtn=false okLoseBtn=true"}));
}

}  // namespace
