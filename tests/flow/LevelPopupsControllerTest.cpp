/*
 * Drives the win and lose popups through their buttons and checks what is shown, paid, stored and
 * loaded next. A win popup reads the player's crystals and multiplier and stores the next level
 * number as it opens; the payout waits for a button, or for the reward of an ad. Closing after a
 * win lowers the `InterAds` countdown, which decides whether an interstitial comes before the next
 * level loads. Ads run on a local network whose clock is moved by hand, so tests with ads must
 * step network and engine together.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "FlowFixture.h"
#include "ads/AdsScript.h"
#include "flow/LevelPopupsControllerScript.h"
#include "platform/services/AdConfig.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/MemoryAnalytics.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace flow_test {
namespace {

// Adds ads and popup shortcuts to the flow fixture. The accessors dereference live objects, so
// they need a started scene, and Ads() also needs the ad component that StartWithAds adds.
class PopupsTest : public FlowTest {
  protected:
    // Goes through the game controller, because the popup controller registers its own instance
    // only once it is shown.
    LevelPopupsControllerScript& Popups() { return *GameControllerScript::Instance()->levelPopups; }
    bool Shown(const std::string& path) { return Find(path)->ActiveSelf(); }
    bool JoystickEnabled() { return GameControllerScript::Instance()->joystickCanvas->enabled; }

    // The scene with an ad service on the local network (manual clock: each Step first lets the
    // network raise what is due). Ads load at once; a kind given no ad unit never fills.
    // `prepare` sets stored values before the scene starts. Returns once the ads that can load
    // have loaded.
    void StartWithAds(bool rewardedFills = true, bool interstitialFills = true,
                      std::function<void(platform::SettingsStore&)> prepare = {}) {
        scene["children"].push_back({{"name", "Ads"}, {"components", {{{"type", "AdsScript"}}}}});
        auto settings = std::make_shared<platform::LocalAdNetworkSettings>();
        settings->initializeDelaySeconds = 0.0;
        settings->loadDelaySeconds = 0.0;
        settings->showSeconds = 0.5;
        settings->manualTime = true;
        adNetwork = settings;
        ids.rewarded = rewardedFills ? "pub-0000000000000001/1000000001" : "";
        ids.interstitial = interstitialFills ? "pub-0000000000000001/1000000002" : "";
        Start(":memory:", [&](platform::Engine& e) {
            // Hands over the address of a member, which stays valid after this function returns,
            // unlike a local.
            e.GetScene().Services().Provide<platform::AdUnitIds>(&ids);
            if (prepare)
                prepare(e.Store());
        });
        Step(3);
        ASSERT_EQ(Ads().IsRewardedAdsAvailable(), rewardedFills);
        ASSERT_EQ(Ads().IsInterAdsAvailable(), interstitialFills);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Moves the network by the engine's own headless frame time. 600 frames are 10 s, so
            // the 0.5 s ad lasts about 30 of them.
            Network().AdvanceSeconds(engine->GetRuntime().Settings().headlessFrameSeconds);
            engine->StepFrame();
        }
    }
    // Frames until the popup has closed; false when it is still open after 10 s.
    bool StepUntilClosed() {
        // Tests the popup before each step, so one that is already closed uses up no frame.
        for (int i = 0; i < 600 && Shown("UI/Popup"); ++i)
            Step();
        return !Shown("UI/Popup");
    }
    void WinWith(int crystals, float multiplier) {
        Player().CrystalsCount = crystals;
        Player().Multiplier = multiplier;
        Popups().ShowWinPopup();
    }

    AdsScript& Ads() { return *AdsScript::Instance(); }
    platform::LocalAdNetwork& Network() {
        return engine->GetScene().Services().Get<platform::LocalAdNetwork>();
    }
    platform::MemoryAnalytics& Analytics() {
        return dynamic_cast<platform::MemoryAnalytics&>(engine->GetAnalytics());
    }
    int LightImpacts() { return engine->Haptics().Count(platform::HapticType::LightImpact); }
    int Stored(const char* key, int fallback) { return Store().GetInt(key, fallback); }

    platform::AdUnitIds ids;
};

constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr int kMinInt = std::numeric_limits<int>::min();

TEST_F(PopupsTest, TheWinPopupShowsCrystalsTimesMultiplierAndTheDoubledReward) {
    Start();
    engine->StepFrame();
    EXPECT_FALSE(Shown("UI/Popup"));
    EXPECT_TRUE(JoystickEnabled());
    Player().CrystalsCount = 3;
    Player().Multiplier = 1.25f;

    Popups().ShowWinPopup();
    EXPECT_TRUE(Shown("UI/Popup"));
    EXPECT_EQ(LevelPopupsControllerScript::Instance(), &Popups());  // registered when shown
    EXPECT_FALSE(JoystickEnabled());
    EXPECT_EQ(Popups().winTxt->text, "3 x 1.25");
    // 3 x 1.25 = 3.75, doubled for the ad reward.
    EXPECT_EQ(Popups().priceTxt->text, "7.5");
    EXPECT_TRUE(Shown("UI/Popup/WinImg"));
    EXPECT_FALSE(Shown("UI/Popup/LoseImg"));
    EXPECT_EQ(events.popups, std::vector<std::string>{"win"});
}

TEST_F(PopupsTest, TheLosePopupShowsTheCrystalsAndOnlyTheContinueButton) {
    Start();
    engine->StepFrame();
    Player().CrystalsCount = 3;

    Popups().ShowLosePopup();
    EXPECT_TRUE(Shown("UI/Popup"));
    EXPECT_FALSE(JoystickEnabled());
    // A loss shows the bare crystal count with no multiplier.
    EXPECT_EQ(Popups().winTxt->text, "3");
    EXPECT_EQ(Popups().priceLoseTxt->text, "3");
    EXPECT_FALSE(Shown("UI/Popup/WinImg"));
    EXPECT_TRUE(Shown("UI/Popup/LoseImg"));
    EXPECT_FALSE(Shown("UI/Popup/BuyBtn"));
    EXPECT_FALSE(Shown("UI/Popup/OkBtn"));
    EXPECT_TRUE(Shown("UI/Popup/OkLoseBtn"));
    EXPECT_EQ(events.popups, std::vector<std::string>{"lose"});
}

TEST_F(PopupsTest, PayoutsTruncateTheSinglePrecisionProductAndContinueToTheNextLevel) {
    struct Case {
        int crystals;
        float multiplier;
        bool rewarded;  // paid through BuyBtn and the rewarded ad, else the plain button
        int coinsBefore;
        int coinsAfter;
        const char* winTxt;  // null: not checked
        const char* priceTxt;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The payout is cut to a whole number after the doubling: 3.75 pays 3, while 7.5 pays 7 and
    // not twice 3. So the coins can be fewer than the price shown.
    const Case cases[] = {
        {3, 1.25f, false, 10, 13, "3 x 1.25", "7.5"},
        {3, 1.25f, true, 10, 17, "3 x 1.25", "7.5"},
        {0, 11.0f, false, 0, 0, "0 x 11", "0"},
        {0, 11.0f, true, 0, 0, "0 x 11", "0"},
        {10, 1.0f / 3.0f, false, 0, 3, "10 x 0.3333333", "6.666667"},
        // Damaged values: a balance near the limit saturates, a product that is no number pays 0.
        {kMaxInt, 11.0f, true, 5, kMaxInt, nullptr, nullptr},
        {3, 11.0f, false, kMaxInt - 1, kMaxInt, nullptr, nullptr},
        {3, nan, false, 4, 4, nullptr, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.crystals << " x " << row.multiplier
                                        << (row.rewarded ? " rewarded" : " plain"));
        // Every row starts from its own store, so the countdown checked below begins unset each
        // time.
        StartWithAds(true, true, [&](platform::SettingsStore& store) {
            store.SetInt("UserCoins", row.coinsBefore);
        });
        WinWith(row.crystals, row.multiplier);
        EXPECT_EQ(Stored("CurrentLevel", -1), 1);  // stored as the popup opens
        if (row.winTxt != nullptr) {
            EXPECT_EQ(Popups().winTxt->text, row.winTxt);
            EXPECT_EQ(Popups().priceTxt->text, row.priceTxt);
        }
        if (row.rewarded) {
            Popups().BuyBtnClick();
            EXPECT_EQ(Stored("UserCoins", -1), row.coinsBefore);  // nothing paid before the reward
            EXPECT_TRUE(Shown("UI/Popup"));
        } else {
            Popups().ReloadBtnClick();
        }
        ASSERT_TRUE(StepUntilClosed());
        EXPECT_EQ(Stored("UserCoins", -1), row.coinsAfter);
        EXPECT_EQ(Player().CrystalsCount, 0);
        EXPECT_EQ(events.loads.back().level, 1);
        EXPECT_EQ(PlayingLevel(), "A1");
        // An unset countdown counts as 3, and this first close lowers it to 2.
        EXPECT_EQ(Stored("InterAds", -1), 2);
        EXPECT_TRUE(JoystickEnabled());
        EXPECT_EQ(LightImpacts(), row.rewarded ? 1 : 0);
        const std::vector<platform::RecordedAdEvent> expected =
            row.rewarded
                ? std::vector<platform::RecordedAdEvent>{{platform::AdAction::RewardReceived,
                                                          platform::AdType::RewardedVideo, "admob",
                                                          "[MULTIPLY_BTN]"}}
                : std::vector<platform::RecordedAdEvent>{};
        // Exactly one reward event is expected for the rewarded path and an empty list for the
        // plain one, so a second event would fail too.
        EXPECT_EQ(Analytics().Events(), expected);
    }
}

TEST_F(PopupsTest, TheWinPopupSetsEveryButtonEvenAfterALoss) {
    for (const bool rewardedLoaded : {true, false}) {
        SCOPED_TRACE(rewardedLoaded ? "rewarded ad loaded" : "no rewarded ad");
        StartWithAds(rewardedLoaded, true);
        // The loss comes first so that its button layout is left behind; the win popup must set
        // all three buttons itself and not rely on how it finds them.
        Popups().ShowLosePopup();
        Popups().ReloadBtnClick();
        ASSERT_TRUE(StepUntilClosed());
        EXPECT_EQ(Stored("CurrentLevel", 0), 0);  // a loss replays the level

        WinWith(3, 1.25f);
        EXPECT_EQ(Shown("UI/Popup/BuyBtn"), rewardedLoaded);
        EXPECT_EQ(Shown("UI/Popup/OkBtn"), rewardedLoaded);
        // Without a rewarded ad the single button replaces the pair, so the player can still
        // continue.
        EXPECT_EQ(Shown("UI/Popup/OkLoseBtn"), !rewardedLoaded);
        if (!rewardedLoaded) {
            // The buy button of a popup without an ad does nothing.
            const int coins = Stored("UserCoins", -1);
            Popups().BuyBtnClick();
            // About one second, longer than an ad lasts, so a late reward would show up in the
            // checks below.
            Step(60);
            EXPECT_TRUE(Shown("UI/Popup"));
            EXPECT_EQ(LightImpacts(), 0);
            EXPECT_EQ(Stored("UserCoins", -1), coins);
            EXPECT_EQ(Player().CrystalsCount, 3);
        }
    }
}

TEST_F(PopupsTest, TheInterAdsCountdownShowsAnInterstitialOnlyWhenItFindsExactlyOne) {
    using Stored = std::variant<std::monostate, int, std::string>;  // absent, a number, a text
    struct Case {
        Stored before;
        bool interstitialLoaded;
        int after;
        bool showsInterstitial;
    };
    const Case cases[] = {
        {std::monostate{}, true, 2, false},
        {2, true, 1, false},
        {1, true, 3, true},
        {1, false, 0, false},
        {0, true, -1, false},  // fell below 1 once: never again
        {-5, true, -6, false},
        {kMinInt, true, kMinInt, false},     // saturates
        {std::string("1"), true, 2, false},  // a text where a number belongs reads as the default
    };
    // The stored value is tested before it is lowered: 1 with a loaded ad shows it and resets to
    // 3, but 1 without one falls to 0, and from there the count moves away from 1 for good.
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - cases));
        StartWithAds(true, row.interstitialLoaded, [&](platform::SettingsStore& store) {
            // An absent value matches neither type and leaves the key unwritten.
            if (const int* number = std::get_if<int>(&row.before))
                store.SetInt("InterAds", *number);
            if (const std::string* text = std::get_if<std::string>(&row.before))
                store.SetString("InterAds", *text);
        });
        WinWith(0, 1.0f);
        Popups().ReloadBtnClick();
        // Read through Store(), because the alias above hides the fixture's Stored(). The fallback
        // 99 is in no row, so a missing key would fail.
        EXPECT_EQ(Store().GetInt("InterAds", 99), row.after);
        // Without an interstitial the popup has closed by the time the click returns.
        EXPECT_EQ(Shown("UI/Popup"), row.showsInterstitial);  // open until the ad closes
        EXPECT_EQ(JoystickEnabled(), !row.showsInterstitial);
        Step();
        EXPECT_EQ(Ads().IsAdsInProgress(), row.showsInterstitial);
        ASSERT_TRUE(StepUntilClosed());
        EXPECT_TRUE(JoystickEnabled());
        EXPECT_EQ(Network().Stats().interstitialShows, row.showsInterstitial ? 1 : 0);
    }
}

TEST_F(PopupsTest, EveryThirdCloseGoesThroughAnInterstitialEvenRightAfterARewardedAd) {
    StartWithAds();
    std::vector<int> countdown;
    for (int won = 1; won <= 6; ++won) {
        WinWith(2, 1.5f);
        ASSERT_TRUE(Shown("UI/Popup/BuyBtn"));
        if (won % 3 == 0) {
            Popups().BuyBtnClick();  // its reward closes the popup, through the interstitial
        } else {
            Popups().ReloadBtnClick();
        }
        ASSERT_TRUE(StepUntilClosed());
        countdown.push_back(Stored("InterAds", -1));
        // Integer division gives the shows so far: 0 for the first two wins, 1 from the third, 2
        // at the sixth.
        EXPECT_EQ(Network().Stats().interstitialShows, won / 3);
        const char* const next[] = {"A1", "B0", "B1", "B2", "B0", "B1"};
        // Win 6 leads to level 6, rotation position (6 - 2) % 3 = 1, so B1.
        EXPECT_EQ(PlayingLevel(), next[won - 1]);
        // Needed before the next win, because the buy button appears only with a rewarded ad
        // loaded.
        Step(3);  // the next ads load
    }
    EXPECT_EQ(countdown, (std::vector<int>{2, 1, 3, 2, 1, 3}));
    // 2 x 1.5 = 3 for a plain close and 6 for a doubled one, 24 in all.
    EXPECT_EQ(Stored("UserCoins", -1), 4 * 3 + 2 * 6);  // four plain payouts, two doubled
    EXPECT_EQ(Stored("CurrentLevel", -1), 6);
}

TEST_F(PopupsTest, QuittingWithTheWinPopupOpenKeepsTheNextLevelAndPaysNothing) {
    const std::string storeFile = (Root() / "settings.db").string();
    Start(storeFile, [](platform::Engine& e) { e.Store().SetInt("UserCoins", 5); });
    engine->StepFrame();
    Player().CrystalsCount = 4;
    Popups().ShowWinPopup();
    // Destroying the engine here leaves the file as the only link between the two launches.
    engine.reset();  // the game is closed here

    Start(storeFile, [](platform::Engine&) {});
    engine->StepFrame();
    // Progress is stored as the popup opens and coins only after a button, so quitting in between
    // keeps level 1 but loses the 4 crystals.
    EXPECT_EQ(Stored("CurrentLevel", -1), 1);
    EXPECT_EQ(Stored("UserCoins", -1), 5);
    EXPECT_EQ(PlayingLevel(), "A1");
    EXPECT_FALSE(Shown("UI/Popup"));
}

}  // namespace
}  // namespace flow_test
