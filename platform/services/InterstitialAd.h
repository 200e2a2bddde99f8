#pragma once

#include <functional>
#include <string>

#include "platform/services/AdEventArgs.h"
#include "platform/services/AdRequest.h"
#include "platform/services/EventSource.h"

namespace platform {

// A full-screen advertisement for one ad unit, created by AdNetwork::CreateInterstitialAd.
// Threads, subscriptions, Load, IsLoaded and Show behave as for RewardedAd; the only event is
// Closed, raised on the ad network's thread when the user closes the ad.
class InterstitialAd {
  public:
    using ClosedHandler = std::function<void(InterstitialAd& sender, const AdEventArgs& args)>;

    virtual ~InterstitialAd() = default;
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    SubscriptionId SubscribeClosed(ClosedHandler handler) {
        return closed_.Subscribe(std::move(handler));
    }
    bool UnsubscribeClosed(SubscriptionId id) { return closed_.Unsubscribe(id); }

    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    const std::string& AdUnitId() const { return adUnitId_; }

  protected:
    explicit InterstitialAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

    void RaiseClosed() { closed_.Raise(*this, AdEventArgs{}); }

  private:
    std::string adUnitId_;
    EventSource<InterstitialAd&, const AdEventArgs&> closed_;
};

}  // namespace platform
