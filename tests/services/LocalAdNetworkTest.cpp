/*
 * Takes LocalAdNetwork through initializing, loading, showing and closing, and checks which
 * callbacks come, in what order, at what time and on which thread. Manual() sets up a clock that
 * the test moves itself; due work has run when the advancing call returns, so checks can follow
 * directly. RealWithoutDelays() uses the real clock, where a test waits on a promise, on EventLog
 * or on WaitUntilIdle. Showing an ad uses up its fill, so another show needs another load. The
 * last tests switch off the network's own thread and expect the work in the calling thread
 * instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/services/LocalAdNetwork.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Generous: delivery waits end as soon as the event arrives; this only bounds a broken run.
constexpr auto kDeliveryTimeout = 30s;
// Both ids have the required form, a slash and ten digits after the publisher. A malformed id gets
// no fill even under AdFill::Always, as the no-fill test shows.
constexpr const char* kRewardedUnit = "pub-0000000000000001/1000000001";
constexpr const char* kInterstitialUnit = "pub-0000000000000001/1000000002";

// Events as "<name>" lines, written from the network's thread and read from the test's.
class EventLog {
  public:
    // Text and thread id go in under one lock, so the same index in both lists belongs to the same
    // event.
    void Add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
    }
    // The predicate is tested before waiting, so an event that came earlier is not missed. Returns
    // false when the timeout passes with fewer entries.
    bool WaitForCount(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDeliveryTimeout, [&] { return entries_.size() >= count; });
    }
    // Returns a copy made under the lock, so the test can compare it while the network thread goes
    // on adding.
    std::vector<std::string> Entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

  private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
    std::vector<std::thread::id> threads_;
};

// Subscribes to every event of an ad, logging "reward:<type>:<amount>" and "closed".
void Watch(RewardedAd& ad, EventLog& log) {
    // The handlers hold references to the log and to the ad itself, so both must outlive the last
    // raise. The sender check proves that the event names the ad it was subscribed on.
    ad.SubscribeEarnedReward([&log, &ad](RewardedAd& sender, const Reward& reward) {
        EXPECT_EQ(&sender, &ad);
        // The cast makes 25.0 read "25"; std::to_string on a double would give "25.000000".
        log.Add("reward:" + reward.type + ":" + std::to_string(static_cast<int>(reward.amount)));
    });
    ad.SubscribeClosed([&log, &ad](RewardedAd& sender, const AdEventArgs&) {
        EXPECT_EQ(&sender, &ad);
        log.Add("closed");
    });
}

// The three delays differ so that a test can tell the steps apart: initialized 0.5 s after
// Initialize, loaded 1 s after Load, show over 2 s after Show.
LocalAdNetworkSettings Manual() {
    LocalAdNetworkSettings settings;
    settings.manualTime = true;
    settings.initializeDelaySeconds = 0.5;
    settings.loadDelaySeconds = 1.0;
    settings.showSeconds = 2.0;
    return settings;
}

// Leaves manualTime at its default, the real clock, on which the Advance calls are not allowed.
// With zero delays, work is due as soon as it is asked for.
LocalAdNetworkSettings RealWithoutDelays() {
    LocalAdNetworkSettings settings;
    settings.initializeDelaySeconds = 0.0;
    settings.loadDelaySeconds = 0.0;
    settings.showSeconds = 0.0;
    return settings;
}

const AdRequest kRequest = AdRequest::Builder().Build();

TEST(LocalAdNetwork, InitializationCompletesOnTheNetworksOwnThread) {
    MainThreadQueue queue;
    LocalAdNetwork network(queue, RealWithoutDelays());
    // Carries the thread id and the status across threads in one step, so the test compares a
    // matching pair.
    std::promise<std::pair<std::thread::id, bool>> completed;
    network.Initialize([&](const InitializationStatus& status) {
        completed.set_value({std::this_thread::get_id(), status.AllReady()});
    });
    // Taking the future after Initialize is fine even if the callback has already run, because the
    // promise keeps the value until it is fetched.
    auto future = completed.get_future();
    ASSERT_EQ(future.wait_for(kDeliveryTimeout), std::future_status::ready);
    const auto [thread, ready] = future.get();
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(thread, network.NetworkThreadId());
    EXPECT_TRUE(ready);
    EXPECT_TRUE(network.IsInitialized());
}

TEST(LocalAdNetwork, WorkHandedToTheMainThreadRunsOnlyWhenTheFrameDrainsTheQueue) {
    Scene scene;
    Runtime runtime(scene);
    // Declared after the runtime that owns the queue, so the network and its thread are gone
    // before the queue is destroyed.
    LocalAdNetwork network(runtime.MainQueue(), RealWithoutDelays());
    std::atomic<int> ran{0};
    // Needs no atomic: the work that writes it runs inside StepFrame, on the same thread that
    // reads it.
    std::thread::id ranOn;
    std::promise<void> handedOver;
    network.Initialize([&](const InitializationStatus&) {
        network.RunOnMainThread([&] {
            ranOn = std::this_thread::get_id();
            ran.fetch_add(1);
        });
        // Set after RunOnMainThread has returned, so once the wait ends the work is certainly in
        // the queue, and a count of 0 means that it is waiting there.
        handedOver.set_value();
    });
    ASSERT_EQ(handedOver.get_future().wait_for(kDeliveryTimeout), std::future_status::ready);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_FALSE(runtime.MainQueue().Empty());

    runtime.StepFrame();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // A second frame shows that drained work is taken out of the queue and not run again.
    runtime.StepFrame();
    EXPECT_EQ(ran.load(), 1);
}

TEST(LocalAdNetwork, ManualClockRunsNothingUntilAdvancedAndLoadsAfterTheLoadDelay) {
    MainThreadQueue queue;
    LocalAdNetwork network(queue, Manual());
    std::atomic<bool> initialized{false};
    network.Initialize([&](const InitializationStatus&) { initialized.store(true); });
    const auto ad = network.CreateRewardedAd(kRewardedUnit);
    ad->Load(kRequest);

    // Stops one nanosecond short of the 0.5 s delay, so the next step of 1 ns pins down the exact
    // moment.
    network.AdvanceTime(Clock::FromSeconds(0.5) - 1);
    EXPECT_FALSE(initialized.load());
    network.AdvanceTime(1);
    EXPECT_TRUE(initialized.load());

    // Both delays run side by side from time zero: initializing is due at 0.5 s and the load at 1
    // s, not at 0.5 + 1 s.
    network.AdvanceTime(Clock::FromSeconds(0.5) - 1);  // 1 s after the Load, less one ns
    EXPECT_FALSE(ad->IsLoaded());
    network.AdvanceTime(1);
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_EQ(network.Stats().fills, 1);

    // A zero-delay load waits for a pump too.
    LocalAdNetworkSettings instant = Manual();
    instant.loadDelaySeconds = 0.0;
    // The new delay counts for the load started after this call, on the same network and the same
    // clock.
    network.UpdateSettings(instant);
    const auto other = network.CreateInterstitialAd(kInterstitialUnit);
    other->Load(kRequest);
    EXPECT_FALSE(other->IsLoaded());
    network.Pump();
    EXPECT_TRUE(other->IsLoaded());
}

TEST(LocalAdNetwork, RealClockLoadsAfterTheDelayWhileTheMainThreadPollsIsLoaded) {
    MainThreadQueue queue;
    LocalAdNetworkSettings settings = RealWithoutDelays();
    settings.loadDelaySeconds = 0.005;
    LocalAdNetwork network(queue, settings);
    const auto ad = network.CreateInterstitialAd(kInterstitialUnit);
    ad->Load(kRequest);
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryTimeout;
    while (!ad->IsLoaded() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    // The loop also ends at the deadline, so this check tells a finished load from a timeout.
    EXPECT_TRUE(ad->IsLoaded());
}

TEST(LocalAdNetwork, NoFillNeverLoadsAndRaisesNothing) {
    struct Case {
        const char* name;
        AdFill fill;
        const char* adUnit;
    };
    const Case cases[] = {
        {"fill never", AdFill::Never, kRewardedUnit},
        {"rate 0", AdFill::Rate, kRewardedUnit},
        {"malformed ad unit id", AdFill::Always, "not-an-ad-unit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainThreadQueue queue;
        LocalAdNetworkSettings settings = Manual();
        settings.fill = c.fill;
        // Set in all three cases but decisive only for AdFill::Rate. In the last case the
        // malformed id alone stops the fill.
        settings.fillRate = 0.0;
        LocalAdNetwork network(queue, settings);
        // Whatever the calls print to stderr is collected and thrown away; the checks rest on the
        // log and the counters.
        testing::internal::CaptureStderr();
        const auto ad = network.CreateRewardedAd(c.adUnit);
        EventLog log;
        Watch(*ad, log);
        ad->Load(kRequest);
        // 60 s is far beyond the 1 s load and the 2 s show, so an event that is merely late would
        // be seen as well.
        network.AdvanceSeconds(60.0);
        EXPECT_FALSE(ad->IsLoaded());
        ad->Show();  // refused: not loaded
        network.AdvanceSeconds(60.0);
        testing::internal::GetCapturedStderr();

        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(network.Stats().noFills, 1);
        EXPECT_EQ(network.Stats().showsRefused, 1);
        // The failed load finished, so a new one may start.
        ad->Load(kRequest);
        // The count rises to 2 only if the second Load is accepted, which needs the first one to
        // be over.
        EXPECT_EQ(network.Stats().loadsStarted, 2);
    }
}

TEST(LocalAdNetwork, FillRateFollowsTheSeed) {
    // Builds a new queue and network for each seed, so nothing carries over and the pattern of 64
    // loads depends on the seed alone.
    auto fills = [](std::uint64_t seed) {
        MainThreadQueue queue;
        LocalAdNetworkSettings settings = Manual();
        settings.fill = AdFill::Rate;
        settings.fillRate = 0.5;
        settings.fillSeed = seed;
        LocalAdNetwork network(queue, settings);
        const auto ad = network.CreateInterstitialAd(kInterstitialUnit);
        std::string pattern;
        for (int i = 0; i < 64; ++i) {
            ad->Load(kRequest);
            network.AdvanceSeconds(1.0);
            pattern += ad->IsLoaded() ? '1' : '0';
            // A filled ad has to be shown before the next round. Otherwise it would still report
            // loaded, and the next character would describe the old fill and not the new draw.
            if (ad->IsLoaded()) {
                ad->Show();
                // Lets the 2 s show end, so the next Load meets an ad that is free again.
                network.AdvanceSeconds(2.0);
            }
        }
        return pattern;
    };
    const std::string first = fills(7);
    EXPECT_EQ(fills(7), first);
    EXPECT_NE(fills(8), first);
    const auto filled = std::count(first.begin(), first.end(), '1');
    // At a rate of 0.5, 64 loads fill 32 times on average with a standard deviation of 4, so the
    // bounds lie four deviations to each side. The seed is fixed, so the outcome does not vary
    // between runs.
    EXPECT_GT(filled, 16);
    EXPECT_LT(filled, 48);
}

TEST(LocalAdNetwork, ShowRaisesTheRewardThenClosedOnTheNetworkThread) {
    struct Case {
        bool userEarnsReward;
        std::vector<std::string> expected;
    };
    // Leaving early drops the reward but not the close, and an earned reward comes before the
    // close.
    const Case cases[] = {
        {true, {"reward:coins:25", "closed"}},
        {false, {"closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userEarnsReward ? "watched to the end" : "left early");
        MainThreadQueue queue;
        LocalAdNetworkSettings settings = Manual();
        settings.userEarnsReward = c.userEarnsReward;
        settings.reward = {"coins", 25.0};
        LocalAdNetwork network(queue, settings);
        const auto ad = network.CreateRewardedAd(kRewardedUnit);
        EventLog log;
        Watch(*ad, log);
        ad->Load(kRequest);
        network.AdvanceSeconds(1.0);
        ASSERT_TRUE(ad->IsLoaded());

        ad->Show();
        EXPECT_FALSE(ad->IsLoaded());  // used up at once
        network.AdvanceTime(Clock::FromSeconds(2.0) - 1);
        EXPECT_TRUE(log.Entries().empty());
        // The last nanosecond makes the show end. Reward and close are raised on the network
        // thread, yet the log is read right after this call, so the call must wait until the
        // handlers have run.
        network.AdvanceTime(1);
        EXPECT_EQ(log.Entries(), c.expected);
        for (std::thread::id thread : log.Threads())
            EXPECT_EQ(thread, network.NetworkThreadId());

        // The same ad loads and shows again.
        ad->Load(kRequest);
        network.AdvanceSeconds(1.0);
        EXPECT_TRUE(ad->IsLoaded());
    }
}

// A device's ad screen: the reward comes when the show time ends, the close only when the user
// presses it; a press before the end is an early leave.
TEST(LocalAdNetwork, AnAdWaitsForTheUsersCloseOnceItsShowTimeIsOver) {
    struct Case {
        const char* name;
        double closeAtSeconds;  // after the show began
        std::vector<std::string> expected;
        int closedEarly;
    };
    // The show lasts 2 s. Closing at 3.0 s comes after its end and pays the reward; closing at 1.0
    // s comes before it, gives no reward and counts as one early close.
    const Case cases[] = {
        {"closed after its time", 3.0, {"reward:coins:25", "closed"}, 0},
        {"closed during its time", 1.0, {"closed"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainThreadQueue queue;
        LocalAdNetworkSettings settings = Manual();
        settings.userClosesAfterShow = true;
        settings.reward = {"coins", 25.0};
        LocalAdNetwork network(queue, settings);
        const auto ad = network.CreateRewardedAd(kRewardedUnit);
        EventLog log;
        Watch(*ad, log);
        ad->Load(kRequest);
        network.AdvanceSeconds(1.0);
        EXPECT_TRUE(network.AdsOnScreen().empty());
        ad->Show();
        network.AdvanceSeconds(0.5);
        std::vector<AdOnScreen> shown = network.AdsOnScreen();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].rewarded);
        EXPECT_FALSE(shown[0].closable);
        // 2 s of show less the 0.5 s already passed.
        EXPECT_DOUBLE_EQ(shown[0].remainingSeconds, 1.5);

        // Moves on to the moment of the close: 2.5 s more in the first case, 0.5 s more in the
        // second.
        network.AdvanceSeconds(c.closeAtSeconds - 0.5);
        shown = network.AdsOnScreen();
        ASSERT_EQ(shown.size(), 1u) << "still on screen until the user closes it";
        // The ad becomes closable and its reward earned at the same moment, when the 2 s are over.
        EXPECT_EQ(shown[0].closable, c.closeAtSeconds >= 2.0);
        EXPECT_EQ(shown[0].rewardEarned, c.closeAtSeconds >= 2.0);
        if (shown[0].closable) {
            network.AdvanceSeconds(10.0);
            EXPECT_EQ(network.AdsOnScreen().size(), 1u) << "no close by itself";
        }

        // Accepted even while closable is false, which is the early leave of the second case. Pump
        // then runs the due work without a time step, so the log is complete when it is read.
        network.CloseShownAds();
        network.Pump();
        EXPECT_TRUE(network.AdsOnScreen().empty());
        EXPECT_EQ(log.Entries(), c.expected);
        EXPECT_EQ(network.Stats().closedEarly, c.closedEarly);
        for (std::thread::id thread : log.Threads())
            EXPECT_EQ(thread, network.NetworkThreadId());
    }
}

TEST(LocalAdNetwork, InterstitialRaisesClosedOnceItsShowEnds) {
    MainThreadQueue queue;
    LocalAdNetwork network(queue, RealWithoutDelays());
    const auto ad = network.CreateInterstitialAd(kInterstitialUnit);
    EventLog log;
    ad->SubscribeClosed([&](InterstitialAd& sender, const AdEventArgs&) {
        EXPECT_EQ(&sender, ad.get());
        log.Add("closed");
    });
    ad->Load(kRequest);
    ASSERT_TRUE(network.WaitUntilIdle());
    ASSERT_TRUE(ad->IsLoaded());
    ad->Show();
    ASSERT_TRUE(log.WaitForCount(1));
    // The log wait ends at the first "closed". Waiting for idle as well lets any further event
    // arrive, so the comparison below would catch a second one.
    ASSERT_TRUE(network.WaitUntilIdle());
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"closed"});
    EXPECT_EQ(network.Stats().interstitialShows, 1);
}

TEST(LocalAdNetwork, UnsubscribedHandlersAreNotCalledAndOthersStay) {
    MainThreadQueue queue;
    LocalAdNetwork network(queue, Manual());
    const auto ad = network.CreateRewardedAd(kRewardedUnit);
    EventLog log;
    // The ids of the two "a" handlers are kept for removal later; the "b" handlers stay subscribed
    // to the end.
    const SubscriptionId rewardA =
        ad->SubscribeEarnedReward([&](RewardedAd&, const Reward&) { log.Add("reward:a"); });
    ad->SubscribeEarnedReward([&](RewardedAd&, const Reward&) { log.Add("reward:b"); });
    const SubscriptionId closedA =
        ad->SubscribeClosed([&](RewardedAd&, const AdEventArgs&) { log.Add("closed:a"); });
    ad->SubscribeClosed([&](RewardedAd&, const AdEventArgs&) { log.Add("closed:b"); });

    // One whole cycle on the manual clock: 1 s for the load, then 2 s for the show. Both calls
    // must cover their delays, or the next Load would meet a busy ad.
    auto showOnce = [&] {
        ad->Load(kRequest);
        network.AdvanceSeconds(1.0);
        ad->Show();
        network.AdvanceSeconds(2.0);
    };
    showOnce();
    // Handlers of one event are called in the order in which they were subscribed.
    EXPECT_EQ(log.Entries(),
              (std::vector<std::string>{"reward:a", "reward:b", "closed:a", "closed:b"}));

    EXPECT_TRUE(ad->UnsubscribeEarnedReward(rewardA));
    EXPECT_TRUE(ad->UnsubscribeClosed(closedA));
    EXPECT_FALSE(ad->UnsubscribeClosed(rewardA + 1000));  // unknown id: nothing removed
    showOnce();
    const std::vector<std::string> entries = log.Entries();
    // Skips the four entries of the first cycle, so what is left comes from the second cycle
    // alone.
    EXPECT_EQ(std::vector<std::string>(entries.begin() + 4, entries.end()),
              (std::vector<std::string>{"reward:b", "closed:b"}));
}

TEST(LocalAdNetwork, DestroyingTheNetworkDropsPendingWorkAndLeavesAdsHarmless) {
    MainThreadQueue queue;
    // Declared outside the block so that the ad is still held after its network has been
    // destroyed.
    std::shared_ptr<RewardedAd> ad;
    EventLog log;
    std::atomic<bool> initialized{false};
    {
        LocalAdNetworkSettings settings;
        // With delays of an hour both jobs are still pending at the end of the block. The
        // destructor has to drop them, not wait for them.
        settings.initializeDelaySeconds = 3600.0;
        settings.loadDelaySeconds = 3600.0;
        LocalAdNetwork network(queue, settings);
        network.Initialize([&](const InitializationStatus&) { initialized.store(true); });
        ad = network.CreateRewardedAd(kRewardedUnit);
        Watch(*ad, log);
        ad->Load(kRequest);
    }
    // The ad outlives its network: calls do nothing and nothing is ever raised.
    ad->Load(kRequest);
    testing::internal::CaptureStderr();
    ad->Show();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_FALSE(initialized.load());
    EXPECT_TRUE(log.Entries().empty());
    // Nothing may be left for the main thread either, since it would run after the network is
    // gone.
    EXPECT_TRUE(queue.Empty());
}

TEST(LocalAdNetwork, DestroyingTheNetworkWaitsForARunningCallback) {
    MainThreadQueue queue;
    // This flag and the counter live outside the block because the callbacks may touch them until
    // the network's destructor has returned.
    std::atomic<bool> finished{false};
    std::promise<void> entered;
    std::atomic<int> laterCallbacks{0};
    {
        LocalAdNetwork network(queue, RealWithoutDelays());
        network.Initialize([&](const InitializationStatus&) {
            // Signals before the sleep, so the test thread can leave the block and start the
            // destructor while this callback is still running.
            entered.set_value();
            // Long enough that the destructor surely starts while this runs; the assertion
            // below holds whatever the timing.
            std::this_thread::sleep_for(50ms);
            // Set as the callback's last step: a destructor that did not wait would let the check
            // after the block see false.
            finished.store(true);
        });
        network.Initialize([&](const InitializationStatus&) { laterCallbacks.fetch_add(1); });
        ASSERT_EQ(entered.get_future().wait_for(kDeliveryTimeout), std::future_status::ready);
    }
    EXPECT_TRUE(finished.load());
    // The second completion was queued behind the first and was dropped or ran before the
    // destructor returned; either way nothing runs from here on.
    const int seen = laterCallbacks.load();
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(laterCallbacks.load(), seen);
}

TEST(LocalAdNetwork, RepeatedCyclesWithSubscriptionChurnUnderTheRealClock) {
    // Mostly for the thread sanitizer: the main thread polls, subscribes and unsubscribes while
    // the network thread loads, shows and raises.
    MainThreadQueue queue;
    LocalAdNetwork network(queue, RealWithoutDelays());
    const auto ad = network.CreateRewardedAd(kRewardedUnit);
    std::atomic<int> rewards{0};
    for (int cycle = 0; cycle < 50; ++cycle) {
        ad->Load(kRequest);
        const auto deadline = std::chrono::steady_clock::now() + kDeliveryTimeout;
        while (!ad->IsLoaded() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(ad->IsLoaded());
        // Subscribed after the load and before the show, so the handler catches exactly this
        // cycle's reward and the total comes to one for each of the 50 cycles.
        const SubscriptionId reward =
            ad->SubscribeEarnedReward([&](RewardedAd&, const Reward&) { rewards.fetch_add(1); });
        // A promise can be set once, so each cycle needs its own. The handler that refers to it is
        // unsubscribed before the iteration ends and the promise is destroyed.
        std::promise<void> closed;
        const SubscriptionId closedId = ad->SubscribeClosed([&](RewardedAd&, const AdEventArgs&) {
            network.RunOnMainThread([] {});
            closed.set_value();
        });
        ad->Show();
        ASSERT_EQ(closed.get_future().wait_for(kDeliveryTimeout), std::future_status::ready);
        EXPECT_TRUE(ad->UnsubscribeClosed(closedId));
        EXPECT_TRUE(ad->UnsubscribeEarnedReward(reward));
        // Runs the empty function the closed handler handed over, so main-thread work does not
        // pile up over the cycles.
        queue.Drain();
    }
    EXPECT_EQ(rewards.load(), 50);
    EXPECT_EQ(network.Stats().rewardedShows, 50);
}

TEST(LocalAdNetworkDeathTest, AdvancingTheRealClockIsAMisuse) {
    // In this style the child process runs the test again from its start and does not simply go on
    // from a fork, which matters in a program that uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MainThreadQueue queue;
    // Death is expected in debug builds; with NDEBUG defined the block just runs. The network is
    // built inside the block so that it belongs to the process that is meant to die.
    EXPECT_DEBUG_DEATH(
        {
            LocalAdNetwork network(queue, RealWithoutDelays());
            network.AdvanceSeconds(1.0);
        },
        "manual clock");
}

namespace {

// One scripted session on the manual clock: every event with the network's time when raised.
std::vector<std::string> ManualSession(bool ownThread) {
    MainThreadQueue queue;
    LocalAdNetworkSettings settings = Manual();
    settings.ownThread = ownThread;
    // Rate and seed are the same in both sessions, so both see the same row of fills and no fills
    // and their events can be compared one by one.
    settings.fill = AdFill::Rate;
    settings.fillRate = 0.8;
    settings.fillSeed = 3;
    settings.reward = {"coins", 5.0};
    LocalAdNetwork network(queue, settings);
    std::vector<std::string> events;
    // The test's own copy of the clock, in nanoseconds. Handlers on the network thread read it and
    // add to events without a lock; that works because they run while the test thread waits inside
    // AdvanceTime.
    std::int64_t now = 0;
    auto note = [&](const std::string& what) {
        events.push_back(what + "@" + std::to_string(now));
    };
    network.Initialize([&](const InitializationStatus&) { note("initialized"); });
    const auto rewarded = network.CreateRewardedAd(kRewardedUnit);
    rewarded->SubscribeEarnedReward(
        [&](RewardedAd&, const Reward& r) { note("reward:" + r.type); });
    rewarded->SubscribeClosed([&](RewardedAd&, const AdEventArgs&) {
        note("closed");
        rewarded->Load(kRequest);  // a handler that asks for more work at once
    });
    // 40 steps of 0.25 s make 10 s. The load of step 0 is due at 1 s, which the advance of step 3
    // reaches, so a filled ad is shown in step 4. After a load without fill, the retry on every
    // seventh step gets the session going again.
    for (int step = 0; step < 40; ++step) {
        if (rewarded->IsLoaded()) {
            note("show");
            rewarded->Show();
        } else if (step % 7 == 0) {
            rewarded->Load(kRequest);
        }
        // Puts one close request into the script, at 37 * 0.25 = 9.25 s, so that both ways of
        // running handle it at the same time.
        if (step == 37)
            network.CloseShownAds();
        // Moved before the network's clock, so handlers that run inside the advance note the time
        // it arrives at: initializing is due at 0.5 s and is logged in step 1 as
        // "initialized@500000000".
        now += Clock::FromSeconds(0.25);
        network.AdvanceTime(Clock::FromSeconds(0.25));
    }
    const LocalAdNetworkStats stats = network.Stats();
    // A load without fill raises no event, so the totals are added to make the comparison cover
    // those loads too.
    events.push_back("fills " + std::to_string(stats.fills) + " no fills " +
                     std::to_string(stats.noFills));
    return events;
}

}  // namespace

// Without a thread of its own the network raises the same events at the same clock times, on
// the thread that advances it, inside the advance.
TEST(LocalAdNetwork, WithoutItsOwnThreadTheManualClockRaisesTheSameEventsInTheCaller) {
    const std::vector<std::string> threaded = ManualSession(true);
    const std::vector<std::string> sameThread = ManualSession(false);
    // Two almost empty lists would also be equal, so this makes sure that the session really
    // produced events.
    EXPECT_GT(threaded.size(), 6u);
    EXPECT_EQ(sameThread, threaded);

    MainThreadQueue queue;
    LocalAdNetworkSettings settings = Manual();
    settings.ownThread = false;
    LocalAdNetwork network(queue, settings);
    std::vector<std::thread::id> threads;
    network.Initialize(
        [&](const InitializationStatus&) { threads.push_back(std::this_thread::get_id()); });
    // Without a thread of its own, the network reports the calling thread as its network thread.
    EXPECT_EQ(network.NetworkThreadId(), std::this_thread::get_id());
    network.AdvanceSeconds(0.5);
    EXPECT_EQ(threads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

// On the real clock without a thread, nothing runs between calls: RunDueWork runs what is due,
// and WaitUntilIdle runs everything, sleeping until it is due.
TEST(LocalAdNetwork, WithoutItsOwnThreadTheRealClockRunsOnlyWhenAsked) {
    MainThreadQueue queue;
    LocalAdNetworkSettings settings = RealWithoutDelays();
    settings.ownThread = false;
    settings.loadDelaySeconds = 0.02;
    LocalAdNetwork network(queue, settings);
    // A plain bool is enough, because the callback runs on this thread inside RunDueWork or
    // WaitUntilIdle.
    bool initialized = false;
    network.Initialize([&](const InitializationStatus&) { initialized = true; });
    const auto ad = network.CreateInterstitialAd(kInterstitialUnit);
    ad->Load(kRequest);
    // Initializing has no delay and has been due since the call, so if it has still not run after
    // the pause, nothing runs in the background.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(initialized);
    network.RunDueWork();
    EXPECT_TRUE(initialized);
    // The load is due 20 ms after it was asked for. If RunDueWork came too early for it, this call
    // sleeps until then and runs it.
    EXPECT_TRUE(network.WaitUntilIdle());
    EXPECT_TRUE(ad->IsLoaded());

    bool closed = false;
    ad->SubscribeClosed([&](InterstitialAd&, const AdEventArgs&) { closed = true; });
    ad->Show();
    // Even with a show time of zero, Show does not raise the close from inside itself; the close
    // waits for the next RunDueWork.
    EXPECT_FALSE(closed);
    network.RunDueWork();
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace platform
