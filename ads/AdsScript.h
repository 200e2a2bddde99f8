#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ads/AdTask.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Manager.h"
#include "platform/scene/Ref.h"
#include "platform/services/EventSource.h"

namespace platform {
class AdNetwork;
class BannerAd;
class InterstitialAd;
class RewardedAd;
}  // namespace platform
class GameEvents;

// The ad service: starts the advertising SDK on creation, keeps one interstitial and one
// rewarded advertisement loaded, shows one on request and runs the caller's callback: the
// interstitial's when it has closed, the rewarded one's on the first frame tick after the user
// earned the reward (never for a rewarded close without it). Every close requests a fresh ad
// of its kind. The banner slot is never filled, so ShowBanner and HideBanner do nothing.
//
// The ad unit ids are build settings (ads/AdUnitSettings.h), read on creation.
//
// Threads: the SDK calls its completion and raises its ads' events on its own thread. Nothing
// of the scene is touched there: the completion hands RequestAds to the SDK's main-thread
// executor, both closed handlers are handed over the same way, and the earned reward only sets
// `rewardEarned`, which the frame tick reads. What is handed over holds the service by a
// handle, so work that arrives after the service is gone (a duplicate destroys its own object
// and still initialises) does nothing.
class AdsScript : public platform::Manager<AdsScript> {
  public:
    // Set on creation from the ad unit settings; fixed for the life of the service.
    std::string rewardedAdUnitId;
    std::string interstitialAdUnitId;

    // The current advertisements: none until initialisation has finished, replaced after every
    // close (the old handle is released). bannerAd is never assigned.
    std::shared_ptr<platform::InterstitialAd> interstitialAd;
    std::shared_ptr<platform::BannerAd> bannerAd;
    std::shared_ptr<platform::RewardedAd> rewardedAd;
    // The callbacks of the last show step of each kind; kept after they have run.
    std::function<void()> rewardCallback;
    std::function<void()> interCallback;
    // Set on the SDK's thread when the user earned the reward; cleared by the frame tick after
    // the reward callback ran. Shared with the SDK's handlers, which may outlive the service.
    std::shared_ptr<std::atomic<bool>> rewardEarned = std::make_shared<std::atomic<bool>>(false);

    template <class D>
    static void Describe(D&) {}

    // Registers (a duplicate destroys its own object), then InitializeAds in both cases.
    void Created() override;
    // Runs the reward callback once the reward was earned.
    void Tick(float deltaSeconds) override;

    // A loaded ad of the kind exists and can be shown now.
    bool IsInterAdsAvailable() const;
    bool IsRewardedAdsAvailable() const;
    // From a show step until the closed event of either kind.
    bool IsAdsInProgress() const { return isAdsInProgress_; }

    // Yields to the next frame, then shows the ad if it is still loaded, storing the callback;
    // otherwise drops the callback. Never refused because another ad is in progress. The task
    // is done once that step has run.
    AdTask ShowInterstitial(std::function<void()> interAction);
    AdTask ShowRewarded(std::function<void()> rewardAction);

    // Act only on an existing banner; there is none.
    void ShowBanner();
    void HideBanner();

    // The SDK's start: done when initialise has returned, with its failure if it threw.
    const AdTask& Initialization() const { return initialization_; }

  private:
    void InitializeAds();
    // The SDK's completion, on its thread: hands RequestAds to the main thread for `service`.
    static void HandleInitComplete(platform::AdNetwork& network, platform::Ref<AdsScript> service);
    // The service behind a handle handed across threads, or null once it is gone or going.
    static AdsScript* Live(const platform::Ref<AdsScript>& service);
    void RequestAds();
    void RequestRewarded();
    void RequestInterstitial();
    void HandleRewardedClosed();
    void HandleInterstitialClosed();

    enum class Kind { Rewarded, Interstitial };
    platform::Routine ShowStep(Kind kind, std::function<void()> action, AdTask task);
    void Report(Kind kind, const char* step) const;
    void ReportLoads();

    platform::AdNetwork* network_ = nullptr;
    GameEvents* events_ = nullptr;
    bool isAdsInProgress_ = false;
    AdTask initialization_;
    platform::SubscriptionId rewardedEarnedId_ = 0;
    platform::SubscriptionId rewardedClosedId_ = 0;
    platform::SubscriptionId interstitialClosedId_ = 0;
    // For the watcher only: whether the current ad's load was reported.
    bool rewardedLoadSeen_ = false;
    bool interstitialLoadSeen_ = false;
};
