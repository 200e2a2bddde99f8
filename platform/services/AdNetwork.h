#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/services/AdRequest.h"
#include "platform/services/BannerAd.h"
#include "platform/services/InitializationStatus.h"
#include "platform/services/InterstitialAd.h"
#include "platform/services/RewardedAd.h"

namespace platform {

// The advertising SDK as the game sees it. Provided to the scene's ServiceRegistry as
// `AdNetwork`; called from the main thread unless a call says otherwise.
//
// Threads: the network raises its initialisation completion and its ads' events on a thread of
// its own. RunOnMainThread is how that work gets back to the main thread.
//
// Ad unit ids are texts in the network's published form, "<publisher account id>/<ten-digit
// unit number>" (IsValidAdUnitId in AdConfig.h); they come from the ad configuration file,
// never from code.
class AdNetwork {
  public:
    using InitializationHandler = std::function<void(const InitializationStatus& status)>;

    virtual ~AdNetwork() = default;

    // Starts the SDK. `onComplete` (may be empty) is called once, on the network's thread, when
    // initialisation has finished. Calling again after completion completes again at once.
    virtual void Initialize(InitializationHandler onComplete) = 0;

    // Runs `work` on the main thread at the start of the next frame update. Safe from any thread,
    // including inside event handlers. Work handed over while the queue is being drained runs in
    // the frame after.
    virtual void RunOnMainThread(std::function<void()> work) = 0;

    // A new ad object for the unit; nothing is loaded until Load. The ad keeps working for as
    // long as the game holds it, but raises nothing once the network is destroyed.
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
};

}  // namespace platform
