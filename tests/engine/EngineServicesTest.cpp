// The engine's device services: local backends by default, any backend through the options.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/loop/MainThreadQueue.h"
#include "platform/scene/Scene.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/RecordingHaptics.h"

namespace platform {
namespace {

// Stand-ins for a device's backends; each call is written to one shared list.
struct DeviceLog {
    // One list for the three backends also records the order of calls between them.
    std::vector<std::string> calls;
};

class DeviceHaptics final : public Haptics {
  public:
    explicit DeviceHaptics(DeviceLog& log) : log_(&log) {}
    void Play(HapticType type) override {
        log_->calls.push_back("haptic " + std::string(HapticTypeName(type)));
    }

  private:
    DeviceLog* log_;
};

class DeviceAnalytics final : public Analytics {
  public:
    explicit DeviceAnalytics(DeviceLog& log) : log_(&log) {}
    void Initialize() override { log_->calls.push_back("analytics init"); }
    // Only the action is logged; the ad type and both strings are dropped, so the test does not
    // check them.
    void AdEvent(AdAction action, AdType, std::string_view, std::string_view) override {
        log_->calls.push_back("analytics " + std::string(AdActionName(action)));
    }

  private:
    DeviceLog* log_;
};

// Completes initialisation on the main thread, as a device SDK hands its result over.
class DeviceAdNetwork final : public AdNetwork {
  public:
    DeviceAdNetwork(DeviceLog& log, MainThreadQueue& mainQueue)
        : log_(&log), mainQueue_(&mainQueue) {}
    // The handler is copied into the posted work because it is called after this method has
    // returned. The work also holds `this`, so the network must still exist when the queue runs
    // it.
    void Initialize(InitializationHandler onComplete) override {
        log_->calls.push_back("ads init");
        RunOnMainThread([this, onComplete] {
            log_->calls.push_back("ads ready");
            // The test passes an empty handler, and calling an empty std::function would throw.
            if (onComplete)
                onComplete(InitializationStatus{});
        });
    }
    void RunOnMainThread(std::function<void()> work) override { mainQueue_->Post(std::move(work)); }
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string&) override { return nullptr; }
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string&) override {
        return nullptr;
    }

  private:
    DeviceLog* log_;
    MainThreadQueue* mainQueue_;
};

TEST(EngineServices, GivenBackendsReplaceTheLocalOnesForEveryComponent) {
    // Declared before the engine and therefore destroyed after it: the backends keep plain
    // pointers to this log.
    DeviceLog device;
    EngineOptions options;
    options.makeHaptics = [&device] { return std::make_unique<DeviceHaptics>(device); };
    options.makeAnalytics = [&device] { return std::make_unique<DeviceAnalytics>(device); };
    // This factory alone is handed a queue, which the network needs to pass its result to the main
    // thread.
    options.makeAdNetwork = [&device](MainThreadQueue& queue) {
        return std::make_unique<DeviceAdNetwork>(device, queue);
    };
    Engine engine(options);
    const ServiceRegistry& services = engine.GetScene().Services();

    // What a component does: look the services up by their interfaces.
    services.Get<Haptics>().Play(HapticType::LightImpact);
    services.Get<Analytics>().Initialize();
    services.Get<Analytics>().AdEvent(AdAction::Show, AdType::Interstitial, "device", "");
    services.Get<AdNetwork>().Initialize({});
    // The lookup by interface and the engine's own accessor must lead to one object, not to two
    // networks with separate state.
    EXPECT_EQ(&services.Get<AdNetwork>(), &engine.GetAdNetwork());
    // Find answers null for a type that is not registered, which shows that the local backends
    // were replaced and not merely joined by the given ones.
    EXPECT_EQ(services.Find<RecordingHaptics>(), nullptr);
    EXPECT_EQ(services.Find<LocalAdNetwork>(), nullptr);
    engine.StepFrame();  // the network's hand-over runs at the start of the frame

    // "ads ready" stands last because it was only queued by Initialize and ran in StepFrame.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"haptic light_impact", "analytics init",
                                                      "analytics show", "ads init", "ads ready"}));
    // The death test runs the call in a child process, so this one survives the abort.
    EXPECT_DEATH(engine.Haptics(), "given another haptics backend; use GetHaptics");
}

TEST(EngineServices, WithoutFactoriesTheLocalBackendsServe) {
    Engine engine(EngineOptions{});
    const ServiceRegistry& services = engine.GetScene().Services();
    services.Get<Haptics>().Play(HapticType::Selection);
    // The call made through the interface shows up in the engine's recording backend, so both are
    // the same object.
    EXPECT_EQ(engine.Haptics().Calls(), std::vector<HapticType>{HapticType::Selection});
    EXPECT_EQ(services.Find<LocalAdNetwork>(), &engine.Ads());
    EXPECT_EQ(&services.Get<AdNetwork>(), &engine.GetAdNetwork());
}

}  // namespace
}  // namespace platform
