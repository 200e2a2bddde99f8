#pragma once

#include <optional>
#include <string_view>

namespace platform {

// What happened to an advertisement.
enum class AdAction {
    Request,     // the game asked the network for an ad
    Loaded,      // an ad filled and is ready to show
    FailedLoad,  // the network had no ad
    Show,        // an ad went on screen
    FailedShow,  // the game wanted to show an ad that was not ready
    Clicked,
    Closed,
    RewardReceived,  // the player watched a rewarded ad to its end
};

enum class AdType {
    RewardedVideo,
    Interstitial,
    Banner,
};

// Stable text names written to analytics output; never rename one, readers match on them.
//   AdAction: request, loaded, failed_load, show, failed_show, clicked, closed, reward_received
//   AdType:   rewarded_video, interstitial, banner
std::string_view AdActionName(AdAction action);
std::string_view AdTypeName(AdType type);
// The reverse of the above; empty for an unknown name.
std::optional<AdAction> AdActionFromName(std::string_view name);
std::optional<AdType> AdTypeFromName(std::string_view name);

// The analytics service. Provided to the scene's ServiceRegistry as `Analytics`; called from the
// main thread (backends here are also safe to call from other threads). Initialize once before
// the first event. Events never fail in the caller: a backend that cannot deliver drops them
// and says so once.
class Analytics {
  public:
    virtual ~Analytics() = default;

    virtual void Initialize() = 0;
    // `sdkName` names the ad network that served the ad; `placement` is the game's name for
    // where the ad appeared (may be empty).
    virtual void AdEvent(AdAction action, AdType adType, std::string_view sdkName,
                         std::string_view placement) = 0;
};

}  // namespace platform
