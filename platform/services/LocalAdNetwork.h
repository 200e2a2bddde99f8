#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/MainThreadQueue.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/LocalAdNetworkSettings.h"

namespace platform {

// Counts of what the local network did, for tests and the headless runner's report.
struct LocalAdNetworkStats {
    int initializeCalls = 0;
    int loadsStarted = 0;  // Load calls on an ad that was neither loading nor loaded
    int fills = 0;
    int noFills = 0;
    int rewardedShows = 0;
    int interstitialShows = 0;
    int rewardsEarned = 0;
    int showsRefused = 0;  // Show on an ad that was not loaded
    int closedEarly = 0;   // shows ended by CloseShownAds
};

// An advertisement on screen, as the window draws it (LocalAdNetwork::AdsOnScreen).
struct AdOnScreen {
    bool rewarded = false;
    std::string adUnitId;
    double remainingSeconds = 0.0;  // of its show time; 0 once over
    // The show time is over and the ad waits to be closed (userClosesAfterShow); a rewarded ad
    // has then raised its reward, when it pays one.
    bool closable = false;
    bool rewardEarned = false;
};

// Local backend of the ad SDK seam for headless runs and tests: it initialises, loads, fills,
// shows and closes advertisements on its own worker thread, with the delays and fill of its
// settings, as a real network's SDK does.
//
// - Initialize completes after initializeDelaySeconds; a later call completes at once.
// - Load takes loadDelaySeconds, then fills (IsLoaded turns true) or not, as `fill` says. No fill
//   raises nothing. An ad whose unit id fails IsValidAdUnitId never fills. Load on an ad that is
//   loading or loaded does nothing.
// - Show on a loaded ad uses it up at once; showSeconds later a rewarded ad raises EarnedReward
//   (when userEarnsReward) and then Closed, an interstitial raises Closed.
// - RunOnMainThread posts to the given MainThreadQueue, which must outlive the network.
//
// Threads: all callbacks run on the network's thread (NetworkThreadId). Every call here is safe
// from any thread, except AdvanceTime and WaitUntilIdle from inside a callback (they would wait
// for themselves) and the destructor from inside a callback.
//
// Destruction drops the work not yet done, waits for a callback that is running and joins the
// thread: no callback runs once the destructor has returned. Ads the game still holds then do
// nothing.
//
// Deterministic tests: set `manualTime`. The network's clock then stands still and nothing runs
// until AdvanceTime(d), which moves the clock by d and returns once everything due by then has
// been raised (on the network's thread). AdvanceTime(0) (`Pump`) runs what is due now, such as a
// zero-delay load. A game test steps its frames and advances the network by the same time:
//     network.AdvanceSeconds(runtime.Settings().headlessFrameSeconds);
//     runtime.StepFrame();   // drains what the handlers handed over with RunOnMainThread
// With the real clock and zero delays, WaitUntilIdle waits until everything asked for is done.
//
// Without a thread of its own (`ownThread` false) the network raises its events on the thread
// that calls AdvanceTime, RunDueWork or WaitUntilIdle, inside that call; with the real clock the
// owner calls RunDueWork once a frame.
class LocalAdNetwork final : public AdNetwork {
  public:
    // The name the network reports as its SDK (for analytics).
    static constexpr const char* kSdkName = "LocalAdNetwork";

    explicit LocalAdNetwork(MainThreadQueue& mainQueue, LocalAdNetworkSettings settings = {});
    ~LocalAdNetwork() override;
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    void Initialize(InitializationHandler onComplete) override;
    void RunOnMainThread(std::function<void()> work) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;

    // Ends every ad now on screen as the user closing it: one whose show time is not over closes
    // as a user who leaves early would (a rewarded ad without its reward); one that waits to be
    // closed (userClosesAfterShow) closes normally. The Closed events are raised on the network's
    // thread as soon as it runs (with the manual clock: at the next AdvanceTime); the ads' own
    // ends then do nothing.
    void CloseShownAds();
    // The ads whose show has begun and not yet closed, in the order they were shown. Any thread.
    std::vector<AdOnScreen> AdsOnScreen() const;

    // Manual clock only (asserts otherwise); see the class comment.
    void AdvanceTime(std::int64_t nanoseconds);
    void AdvanceSeconds(double seconds);
    void Pump() { AdvanceTime(0); }
    // Without a thread of its own: runs what is due now on the network's clock (either clock).
    // With one, does nothing.
    void RunDueWork();
    // Until nothing is scheduled or running; false when `timeout` passed first.
    bool WaitUntilIdle(std::chrono::nanoseconds timeout = std::chrono::seconds(30));

    // New settings apply to what starts afterwards (a load in progress keeps its delay but
    // draws its fill under the new settings); the fill generator is seeded anew from fillSeed.
    // `manualTime` and `ownThread` cannot change.
    void UpdateSettings(const LocalAdNetworkSettings& settings);
    LocalAdNetworkSettings Settings() const;
    LocalAdNetworkStats Stats() const;
    bool IsInitialized() const;
    std::thread::id NetworkThreadId() const;

    struct Core;  // internal: shared by the network and its ads

  private:
    std::shared_ptr<Core> core_;
    MainThreadQueue* mainQueue_;
};

}  // namespace platform
