// The ad service over the local ad network, whose events come on the network's own thread. The
// network's manual clock moves with the game's frames (everything due by a frame is raised
// before it starts), except in the test that lets the network run on its real clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdsScript.h"
#include "flow/GameEvents.h"
#include "platform/engine/Engine.h"
#include "platform/loop/Clock.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/services/AdConfig.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/InterstitialAd.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/RewardedAd.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// Ad steps as "<kind>:<step>@<frame>".
struct RecordingEvents final : GameEvents {
    void AdStep(const std::string& kind, const std::string& step) override {
        steps.push_back(kind + ":" + step + "@" + std::to_string(clock->FrameCount()));
    }
    int Count(const std::string& kindAndStep) const {
        int count = 0;
        for (const std::string& entry : steps)
            count += entry.rfind(kindAndStep + "@", 0) == 0 ? 1 : 0;
        return count;
    }
    const platform::Clock* clock = nullptr;
    std::vector<std::string> steps;
};

class AdsTest : public ::testing::Test {
  protected:
    // The engine with the local network (manual clock unless `realTime`), and one ad service.
    void Start(platform::LocalAdNetworkSettings settings, bool realTime = false) {
        settings.manualTime = !realTime;
        engine.reset();  // the last one's service goes first, or this one would be a duplicate
        events.steps.clear();
        platform::EngineOptions options;
        options.runtime.headlessFrameSeconds = kFrameSeconds;
        options.adNetwork = std::make_shared<platform::LocalAdNetworkSettings>(settings);
        engine = std::make_unique<platform::Engine>(options);
        events.clock = &engine->GetRuntime().GetClock();
        Services().Provide<platform::AdUnitIds>(&ids);
        Services().Provide<GameEvents>(&events);
        ads = &Scene().CreateObject("Ads").AddComponent<AdsScript>();
    }
    // Fast ads: ready two frames after the start.
    static platform::LocalAdNetworkSettings Quick(double showSeconds = 0.5) {
        platform::LocalAdNetworkSettings settings;
        settings.initializeDelaySeconds = 0.0;
        settings.loadDelaySeconds = 0.0;
        settings.showSeconds = showSeconds;
        return settings;
    }

    // One frame, the network first delivering what is due by its time.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Network().AdvanceSeconds(kFrameSeconds);
            engine->StepFrame();
        }
    }
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds / kFrameSeconds + 0.5)); }
    // Frames until `done` holds, at most `limit` of them; false when it never held.
    template <class Done>
    bool StepUntil(Done done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i)
            Step();
        return done();
    }

    platform::Scene& Scene() { return engine->GetScene(); }
    platform::ServiceRegistry& Services() { return Scene().Services(); }
    platform::LocalAdNetwork& Network() { return Services().Get<platform::LocalAdNetwork>(); }
    std::int64_t Frame() const { return engine->GetRuntime().GetClock().FrameCount(); }

    platform::AdUnitIds ids{"pub-0000000000000001/1000000001", "pub-0000000000000001/1000000002",
                            ""};
    RecordingEvents events;
    std::unique_ptr<platform::Engine> engine;
    AdsScript* ads = nullptr;
};

TEST_F(AdsTest, BeforeTheSdkHasStartedNothingIsAvailableAndAShowDropsItsCallback) {
    platform::LocalAdNetworkSettings settings = Quick();
    settings.initializeDelaySeconds = 0.5;
    settings.loadDelaySeconds = 1.0;
    Start(settings);
    EXPECT_EQ(AdsScript::Instance(), ads);
    EXPECT_EQ(ads->rewardedAdUnitId, ids.rewarded);
    EXPECT_EQ(ads->interstitialAdUnitId, ids.interstitial);
    EXPECT_TRUE(ads->Initialization().IsDone());

    int calls = 0;
    const AdTask rewarded = ads->ShowRewarded([&] { ++calls; });
    const AdTask interstitial = ads->ShowInterstitial([&] { ++calls; });
    EXPECT_FALSE(rewarded.IsDone());  // the show step waits for the next frame
    Step();
    EXPECT_TRUE(rewarded.IsDone());
    EXPECT_TRUE(interstitial.IsDone());
    EXPECT_FALSE(ads->IsRewardedAdsAvailable());
    EXPECT_FALSE(ads->IsInterAdsAvailable());
    EXPECT_FALSE(ads->IsAdsInProgress());
    EXPECT_FALSE(ads->rewardCallback);
    ads->ShowBanner();  // there is no banner: nothing happens
    ads->HideBanner();

    // Requests once the completion reached the main thread (the frame at 0.5 s), loaded 1 s on.
    StepSeconds(1.6);
    EXPECT_EQ(events.steps,
              (std::vector<std::string>{"rewarded:request@30", "interstitial:request@30",
                                        "rewarded:loaded@90", "interstitial:loaded@90"}));
    EXPECT_TRUE(ads->IsRewardedAdsAvailable());
    EXPECT_TRUE(ads->IsInterAdsAvailable());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Network().Stats().rewardedShows + Network().Stats().interstitialShows, 0);
}

TEST_F(AdsTest, AnEarnedRewardRunsItsCallbackOnceOnTheFrameAfterTheEvent) {
    Start(Quick(0.5));
    ASSERT_TRUE(StepUntil([&] { return ads->IsRewardedAdsAvailable(); }));
    const std::shared_ptr<platform::RewardedAd> shown = ads->rewardedAd;
    int calls = 0;
    std::thread::id callbackThread;
    ads->ShowRewarded([&] {
        ++calls;
        callbackThread = std::this_thread::get_id();
    });
    Step();
    EXPECT_TRUE(ads->IsAdsInProgress());
    EXPECT_EQ(events.Count("rewarded:show"), 1);

    while (true) {
        Network().AdvanceSeconds(kFrameSeconds);  // the network raises what is due by now
        if (ads->rewardEarned->load())
            break;
        engine->StepFrame();
        ASSERT_LT(Frame(), 600) << "the reward never came";
    }
    EXPECT_EQ(calls, 0);  // raised on the network's thread; nothing has run on the game's
    engine->StepFrame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_FALSE(ads->rewardEarned->load());
    EXPECT_FALSE(ads->IsAdsInProgress());
    EXPECT_NE(ads->rewardedAd, shown);  // a fresh one, loading
    EXPECT_EQ(events.Count("rewarded:request"), 2);
    Step(60);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(ads->rewardCallback);  // kept after it ran
    EXPECT_TRUE(ads->IsRewardedAdsAvailable());
}

TEST_F(AdsTest, ARewardedCloseWithoutTheRewardRunsNoCallback) {
    struct Case {
        const char* name;
        bool userEarnsReward;
        bool closedEarly;  // the user leaves before the end
    };
    for (const Case& row : {Case{"not earned", false, false}, Case{"closed early", true, true}}) {
        SCOPED_TRACE(row.name);
        platform::LocalAdNetworkSettings settings = Quick(1.0);
        settings.userEarnsReward = row.userEarnsReward;
        Start(settings);
        ASSERT_EQ(AdsScript::Instance(), ads);
        ASSERT_TRUE(StepUntil([&] { return ads->IsRewardedAdsAvailable(); }));
        int calls = 0;
        ads->ShowRewarded([&] { ++calls; });
        Step(3);
        ASSERT_TRUE(ads->IsAdsInProgress());
        if (row.closedEarly)
            Network().CloseShownAds();
        Step(row.closedEarly ? 1 : 61);
        EXPECT_FALSE(ads->IsAdsInProgress());
        EXPECT_EQ(events.Count("rewarded:close"), 1);
        Step(90);  // past the ad's own end
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(events.Count("rewarded:reward"), 0);
        EXPECT_EQ(events.Count("rewarded:close"), 1);
        EXPECT_EQ(events.Count("rewarded:request"), 2);
        EXPECT_TRUE(ads->IsRewardedAdsAvailable());
    }
}

TEST_F(AdsTest, TheInterstitialCallbackRunsInsideTheCloseBeforeTheNextRequest) {
    Start(Quick(0.5));
    ASSERT_TRUE(StepUntil([&] { return ads->IsInterAdsAvailable(); }));
    const platform::InterstitialAd* shown = ads->interstitialAd.get();
    int calls = 0;
    ads->ShowInterstitial([&] {
        ++calls;
        EXPECT_FALSE(ads->IsAdsInProgress());
        EXPECT_EQ(ads->interstitialAd.get(), shown);  // not yet replaced
        EXPECT_EQ(events.Count("interstitial:request"), 1);
    });
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_NE(ads->interstitialAd.get(), shown);
    EXPECT_EQ(events.Count("interstitial:request"), 2);
    EXPECT_EQ(events.steps.back(), "interstitial:request@" + std::to_string(Frame()));
    Step(60);
    EXPECT_EQ(calls, 1);
}

TEST_F(AdsTest, TwoShowCallsBeforeTheFirstShowStepEachAskTheSdkAgain) {
    Start(Quick(0.5));
    ASSERT_TRUE(
        StepUntil([&] { return ads->IsRewardedAdsAvailable() && ads->IsInterAdsAvailable(); }));
    std::vector<std::string> ran;
    const AdTask first = ads->ShowRewarded([&] { ran.push_back("first"); });
    const AdTask second = ads->ShowRewarded([&] { ran.push_back("second"); });
    Step();
    EXPECT_TRUE(first.IsDone());
    EXPECT_TRUE(second.IsDone());
    // The first step used the ad up, so the second found none loaded and dropped its callback.
    EXPECT_EQ(Network().Stats().rewardedShows, 1);
    EXPECT_EQ(Network().Stats().showsRefused, 0);
    // An ad in progress does not stop a show of the other kind.
    ASSERT_TRUE(ads->IsAdsInProgress());
    ads->ShowInterstitial([&] { ran.push_back("interstitial"); });
    Step();
    EXPECT_EQ(Network().Stats().interstitialShows, 1);
    Step(60);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "interstitial"}));
}

TEST_F(AdsTest, ASecondServiceDestroysItsObjectStillStartsTheSdkAndIsNeverReached) {
    Start(Quick());
    platform::GameObject& duplicate = Scene().CreateObject("MoreAds");
    duplicate.AddComponent<AdsScript>();
    EXPECT_EQ(AdsScript::Instance(), ads);
    EXPECT_EQ(Network().Stats().initializeCalls, 2);
    EXPECT_TRUE(duplicate.IsBeingDestroyed());
    Step(30);
    EXPECT_EQ(Scene().FindByPath("MoreAds"), nullptr);
    // Both completions came; only the registered service requested its ads.
    EXPECT_EQ(events.Count("rewarded:request"), 1);
    EXPECT_EQ(events.Count("interstitial:request"), 1);
    EXPECT_EQ(Network().Stats().loadsStarted, 2);
}

// An SDK that fails inside its start.
class ThrowingAdNetwork final : public platform::AdNetwork {
  public:
    void Initialize(InitializationHandler) override { throw std::runtime_error("no SDK"); }
    void RunOnMainThread(std::function<void()>) override {}
    std::shared_ptr<platform::RewardedAd> CreateRewardedAd(const std::string&) override {
        return nullptr;
    }
    std::shared_ptr<platform::InterstitialAd> CreateInterstitialAd(const std::string&) override {
        return nullptr;
    }
};

TEST_F(AdsTest, AFailingSdkStartIsKeptInItsTaskAndTheGameGoesOnWithoutAds) {
    platform::EngineOptions options;
    engine = std::make_unique<platform::Engine>(options);
    ThrowingAdNetwork failing;
    Services().Provide<platform::AdNetwork>(&failing);
    Services().Provide<platform::AdUnitIds>(&ids);
    ads = &Scene().CreateObject("Ads").AddComponent<AdsScript>();
    EXPECT_TRUE(ads->Initialization().IsDone());
    EXPECT_NE(ads->Initialization().Error(), nullptr);
    int calls = 0;
    ads->ShowRewarded([&] { ++calls; });
    engine->StepFrame();
    engine->StepFrame();
    EXPECT_FALSE(ads->IsRewardedAdsAvailable());
    EXPECT_EQ(calls, 0);
}

// The network on its real clock: its thread raises completion, loads, rewards and closes while
// the game steps frames (run under ThreadSanitizer in CI).
TEST_F(AdsTest, EventsFromTheNetworksOwnThreadReachTheGameOnlyOnTheMainThread) {
    Start(Quick(0.0), /*realTime=*/true);
    const std::thread::id game = std::this_thread::get_id();
    auto frameUntil = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            engine->StepFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    };
    std::vector<std::thread::id> threads;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(frameUntil([&] { return ads->IsRewardedAdsAvailable(); }));
        ads->ShowRewarded([&] { threads.push_back(std::this_thread::get_id()); });
        ASSERT_TRUE(frameUntil([&] { return threads.size() == 2u * round + 1; }));
        ASSERT_TRUE(frameUntil([&] { return ads->IsInterAdsAvailable(); }));
        ads->ShowInterstitial([&] { threads.push_back(std::this_thread::get_id()); });
        ASSERT_TRUE(frameUntil([&] { return threads.size() == 2u * round + 2; }));
    }
    EXPECT_EQ(threads, std::vector<std::thread::id>(6, game));
    EXPECT_EQ(Network().Stats().rewardsEarned, 3);
}

// Many ad cycles on the network's real clock, with shows of random lengths, closes from another
// thread at random moments, and the service destroyed every so often while an ad is on screen:
// each callback runs on the main thread, once for every close it belongs to, and never once its
// service is gone. RUNNER_AD_CYCLES sets the number of cycles (10,000 by default).
TEST_F(AdsTest, ThousandsOfCyclesWithEventsAtRandomMomentsRunEachCallbackOnceOnTheMainThread) {
    const char* text = std::getenv("RUNNER_AD_CYCLES");
    const int cycles = text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 10000;
    constexpr int kCyclesPerService = 250;
    const std::thread::id game = std::this_thread::get_id();
    std::mt19937_64 random(99);
    auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    auto frameUntil = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            engine->StepFrame();
            if (uniform(0, 3) == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(uniform(0, 300)));
        }
        return done();
    };

    std::atomic<bool> serviceGone{false};
    int callbacks = 0;
    int offThread = 0;
    int afterGone = 0;
    int closedByOtherThread = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        if (cycle % kCyclesPerService == 0) {
            platform::LocalAdNetworkSettings settings = Quick(uniform(0, 2000) / 1e6);
            settings.userEarnsReward = uniform(0, 4) != 0;
            Start(settings, /*realTime=*/true);
            serviceGone = false;
        }
        const bool rewarded = uniform(0, 1) == 0;
        ASSERT_TRUE(frameUntil(
            [&] { return rewarded ? ads->IsRewardedAdsAvailable() : ads->IsInterAdsAvailable(); }));
        const int earnedBefore = Network().Stats().rewardsEarned;
        int calls = 0;
        auto callback = [&] {
            ++calls;
            ++callbacks;
            offThread += std::this_thread::get_id() == game ? 0 : 1;
            afterGone += serviceGone ? 1 : 0;
        };
        const AdTask task =
            rewarded ? ads->ShowRewarded(callback) : ads->ShowInterstitial(callback);
        // Now and then a user leaves the ad from the network's side at a random moment.
        std::thread closer;
        if (uniform(0, 3) == 0) {
            ++closedByOtherThread;
            const auto wait = std::chrono::microseconds(uniform(0, 1500));
            platform::LocalAdNetwork* network = &Network();
            closer = std::thread([network, wait] {
                std::this_thread::sleep_for(wait);
                network->CloseShownAds();
            });
        }
        if (cycle % kCyclesPerService == kCyclesPerService - 1) {
            // The service goes while its ad may still be on screen and its events in flight.
            engine->StepFrame();
            if (closer.joinable())
                closer.join();
            serviceGone = true;
            engine.reset();
            std::this_thread::sleep_for(std::chrono::microseconds(uniform(0, 3000)));
            continue;
        }
        ASSERT_TRUE(frameUntil([&] { return task.IsDone() && !ads->IsAdsInProgress(); }));
        if (closer.joinable())
            closer.join();
        for (int frame = 0; frame < 3; ++frame)
            engine->StepFrame();
        const bool earned = Network().Stats().rewardsEarned > earnedBefore;
        const int expected = rewarded ? (earned ? 1 : 0) : 1;
        ASSERT_EQ(calls, expected) << (rewarded ? "rewarded" : "interstitial")
                                   << (earned ? ", reward earned" : ", no reward");
    }
    engine.reset();
    EXPECT_EQ(offThread, 0);
    EXPECT_EQ(afterGone, 0);
    EXPECT_GT(callbacks, cycles / 2);
    EXPECT_GT(closedByOtherThread, cycles / 8);
}

}  // namespace
