#pragma once

#include <functional>
#include <string>

#include "platform/services/AdEventArgs.h"
#include "platform/services/AdRequest.h"
#include "platform/services/EventSource.h"

namespace platform {

// A rewarded advertisement for one ad unit, created by AdNetwork::CreateRewardedAd.
//
// Events are raised on the ad network's own thread, never the main one: a handler that touches
// the scene must hand its work over with AdNetwork::RunOnMainThread. Subscribing and
// unsubscribing are safe from any thread at any time (EventSource.h gives the exact rules);
// keep the returned id to unsubscribe. After Show, a user who watched to the end earns the
// reward (EarnedReward), then the ad closes (Closed); a user who left early gets Closed only.
class RewardedAd {
  public:
    using EarnedRewardHandler = std::function<void(RewardedAd& sender, const Reward& reward)>;
    using ClosedHandler = std::function<void(RewardedAd& sender, const AdEventArgs& args)>;

    virtual ~RewardedAd() = default;
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;

    SubscriptionId SubscribeEarnedReward(EarnedRewardHandler handler) {
        return earnedReward_.Subscribe(std::move(handler));
    }
    bool UnsubscribeEarnedReward(SubscriptionId id) { return earnedReward_.Unsubscribe(id); }
    SubscriptionId SubscribeClosed(ClosedHandler handler) {
        return closed_.Subscribe(std::move(handler));
    }
    bool UnsubscribeClosed(SubscriptionId id) { return closed_.Unsubscribe(id); }

    // Asks for an ad. Loading takes a while; IsLoaded turns true when one filled. A load that
    // finds no ad leaves IsLoaded false and raises nothing.
    virtual void Load(const AdRequest& request) = 0;
    // Safe from any thread while the network changes the state.
    virtual bool IsLoaded() const = 0;
    // Puts a loaded ad on screen; it is used up (IsLoaded is false once Show returns). Showing an
    // ad that is not loaded does nothing but say so in the log.
    virtual void Show() = 0;

    const std::string& AdUnitId() const { return adUnitId_; }

  protected:
    explicit RewardedAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

    void RaiseEarnedReward(const Reward& reward) { earnedReward_.Raise(*this, reward); }
    void RaiseClosed() { closed_.Raise(*this, AdEventArgs{}); }

  private:
    std::string adUnitId_;
    EventSource<RewardedAd&, const Reward&> earnedReward_;
    EventSource<RewardedAd&, const AdEventArgs&> closed_;
};

}  // namespace platform
