/*
 * Keeps each kind of ad going round a loop: create, subscribe, load, show, close, then create the
 * next. Creation looks up the services, fixes the ad unit ids and starts the SDK, whose completion
 * leads to the first requests on the main thread. A show step stores the caller's callback and
 * shows the ad; the interstitial's callback then runs from its closed handler, the rewarded one's
 * from the tick that finds the earned flag set. Without a network the loop never starts, and
 * without a GameEvents service nothing is reported.
 */
#include "ads/AdsScript.h"

#include <utility>

#include "ads/AdUnitSettings.h"
#include "flow/GameEvents.h"
#include "platform/assets/AssetLoader.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/services/AdNetwork.h"

void AdsScript::Created() {
    RegisterInstance();
    platform::ServiceRegistry& services = GetScene().Services();
    network_ = services.Find<platform::AdNetwork>();
    events_ = services.Find<GameEvents>();
    // Ids provided by the scene win, and the settings file is then not read at all. With neither
    // ids nor a loader both ids stay as they were.
    if (const auto* ids = services.Find<platform::AdUnitIds>()) {
        rewardedAdUnitId = ids->rewarded;
        interstitialAdUnitId = ids->interstitial;
    } else if (const auto* loader = services.Find<platform::AssetLoader>()) {
        // A broken settings file leaves the broken id empty: those ads never fill, and the
        // game goes on without them.
        const AdUnitSettings::Result settings = AdUnitSettings::Load(loader->Folder());
        rewardedAdUnitId = settings.ids.rewarded;
        interstitialAdUnitId = settings.ids.interstitial;
        if (events_ != nullptr) {
            for (const std::string& error : settings.errors)
                events_->DataError(error);
        }
    }
    // Comes after the ids are set, because the requests that follow the SDK's completion read
    // them.
    InitializeAds();
}

// Call it inside the main-thread work, not when handing the work over: the service may go in
// between. An object already being destroyed counts as gone although its handle still resolves.
AdsScript* AdsScript::Live(const platform::Ref<AdsScript>& service) {
    AdsScript* live = service.Get();
    return live != nullptr && !live->IsBeingDestroyed() ? live : nullptr;
}

void AdsScript::InitializeAds() {
    if (network_ == nullptr) {
        initialization_.Complete();  // no SDK in this scene: no ads
        return;
    }
    try {
        // The lambda may run after this object is gone, so it captures the network pointer and a
        // handle, not `this`.
        network_->Initialize(
            [network = network_, service = platform::Ref<AdsScript>(this)](
                const platform::InitializationStatus&) { HandleInitComplete(*network, service); });
        initialization_.Complete();
    } catch (...) {
        initialization_.Fail(std::current_exception());
    }
}

void AdsScript::HandleInitComplete(platform::AdNetwork& network, platform::Ref<AdsScript> service) {
    // Only the handle is copied here; it is resolved on the main thread.
    network.RunOnMainThread([service] {
        if (AdsScript* live = Live(service))
            live->RequestAds();
    });
}

void AdsScript::RequestAds() {
    RequestRewarded();
    RequestInterstitial();
}

void AdsScript::RequestRewarded() {
    rewardedAd = network_->CreateRewardedAd(rewardedAdUnitId);
    // The flag belongs to the ad just replaced; left true, it would keep ReportLoads from
    // reporting the new ad.
    rewardedLoadSeen_ = false;
    if (!rewardedAd)
        return;
    // HandleRewardEarned: the one write on the SDK's thread.
    rewardedEarnedId_ = rewardedAd->SubscribeEarnedReward(
        [flag = rewardEarned](platform::RewardedAd&, const platform::Reward&) {
            flag->store(true);
        });
    rewardedClosedId_ =
        rewardedAd->SubscribeClosed([network = network_, service = platform::Ref<AdsScript>(this)](
                                        platform::RewardedAd&, const platform::AdEventArgs&) {
            network->RunOnMainThread([service] {
                if (AdsScript* live = Live(service))
                    live->HandleRewardedClosed();
            });
        });
    Report(Kind::Rewarded, "request");
    // Loading starts only after both handlers are attached, so no event of this ad can precede
    // them.
    rewardedAd->Load(platform::AdRequest::Builder().Build());
}

void AdsScript::RequestInterstitial() {
    interstitialAd = network_->CreateInterstitialAd(interstitialAdUnitId);
    interstitialLoadSeen_ = false;
    if (!interstitialAd)
        return;
    interstitialClosedId_ = interstitialAd->SubscribeClosed(
        [network = network_, service = platform::Ref<AdsScript>(this)](
            platform::InterstitialAd&, const platform::AdEventArgs&) {
            network->RunOnMainThread([service] {
                if (AdsScript* live = Live(service))
                    live->HandleInterstitialClosed();
            });
        });
    Report(Kind::Interstitial, "request");
    interstitialAd->Load(platform::AdRequest::Builder().Build());
}

// The earned flag is left alone here: it is not tied to the ad object, so a reward earned before
// the close is still paid by the next tick even when this handler runs first.
void AdsScript::HandleRewardedClosed() {
    isAdsInProgress_ = false;
    Report(Kind::Rewarded, "close");
    if (rewardedAd) {
        // Must precede RequestRewarded, which overwrites both the ad and the ids needed to
        // unsubscribe from it.
        rewardedAd->UnsubscribeEarnedReward(rewardedEarnedId_);
        rewardedAd->UnsubscribeClosed(rewardedClosedId_);
    }
    RequestRewarded();
}

void AdsScript::HandleInterstitialClosed() {
    isAdsInProgress_ = false;
    Report(Kind::Interstitial, "close");
    if (interstitialAd)
        interstitialAd->UnsubscribeClosed(interstitialClosedId_);
    if (interCallback) {
        // A copy: the callback may start another show, which will store a new one.
        const std::function<void()> callback = interCallback;
        // The progress flag is already clear here, so the callback sees no ad in progress. A show
        // it starts waits for the next frame and so tests the ad requested below, not the one that
        // just closed.
        callback();
    }
    RequestInterstitial();
}

void AdsScript::Tick(float) {
    ReportLoads();
    // A flag, not a count: two rewards earned between two ticks run the callback once.
    if (rewardEarned->load()) {
        Report(Kind::Rewarded, "reward");
        if (rewardCallback) {
            // The copy keeps the running function alive if the callback assigns rewardCallback.
            const std::function<void()> callback = rewardCallback;
            callback();
        }
        rewardEarned->store(false);
    }
}

bool AdsScript::IsInterAdsAvailable() const {
    return interstitialAd && interstitialAd->IsLoaded();
}

bool AdsScript::IsRewardedAdsAvailable() const {
    return rewardedAd && rewardedAd->IsLoaded();
}

AdTask AdsScript::ShowInterstitial(std::function<void()> interAction) {
    AdTask task;
    platform::StartRoutine(*this, ShowStep(Kind::Interstitial, std::move(interAction), task));
    return task;
}

AdTask AdsScript::ShowRewarded(std::function<void()> rewardAction) {
    AdTask task;
    platform::StartRoutine(*this, ShowStep(Kind::Rewarded, std::move(rewardAction), task));
    return task;
}

// The parameters are taken by value because the routine outlives the call that started it;
// references would dangle after the first yield. Availability is tested after the yield, on the ad
// held by then.
platform::Routine AdsScript::ShowStep(Kind kind, std::function<void()> action, AdTask task) {
    // The rest runs on the main thread after the caller's handler has returned.
    co_await platform::NextFrame();
    try {
        if (kind == Kind::Interstitial && IsInterAdsAvailable()) {
            interCallback = std::move(action);
            // The callback is stored before Show, while the progress flag and the report wait
            // until Show has returned, so a throw skips both and ends up in the task.
            interstitialAd->Show();
            isAdsInProgress_ = true;
            Report(kind, "show");
        } else if (kind == Kind::Rewarded && IsRewardedAdsAvailable()) {
            rewardCallback = std::move(action);
            rewardedAd->Show();
            isAdsInProgress_ = true;
            Report(kind, "show");
        }
        // Reached without an ad as well, so a finished task does not prove that one was shown.
        task.Complete();
    } catch (...) {
        task.Fail(std::current_exception());
    }
}

void AdsScript::ShowBanner() {
    if (bannerAd)
        bannerAd->Show();
}

void AdsScript::HideBanner() {
    if (bannerAd)
        bannerAd->Hide();
}

// The step words are matched as text elsewhere: AutoplayBot::AdStep compares with "show" and
// "close".
void AdsScript::Report(Kind kind, const char* step) const {
    if (events_ != nullptr)
        events_->AdStep(kind == Kind::Rewarded ? "rewarded" : "interstitial", step);
}

// Polls from the tick, since no load event is subscribed to. An ad that becomes ready between
// ticks 10 and 11 is reported in tick 11, and its flag silences tick 12.
void AdsScript::ReportLoads() {
    if (events_ == nullptr)
        return;
    if (rewardedAd && !rewardedLoadSeen_ && rewardedAd->IsLoaded()) {
        rewardedLoadSeen_ = true;
        Report(Kind::Rewarded, "loaded");
    }
    if (interstitialAd && !interstitialLoadSeen_ && interstitialAd->IsLoaded()) {
        interstitialLoadSeen_ = true;
        Report(Kind::Interstitial, "loaded");
    }
}
