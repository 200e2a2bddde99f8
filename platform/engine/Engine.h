#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/compat/Threads.h"
#include "platform/loop/FixedTimeOfDay.h"
#include "platform/loop/Random.h"
#include "platform/loop/Runtime.h"

namespace platform {

class AdNetwork;
class Analytics;
class AssetLoader;
class ComponentRegistry;
class Haptics;
class InputSystem;
class LocalAdNetwork;
class MainThreadQueue;
class MemoryAnalytics;
class PhysicsWorld;
class RecordingHaptics;
class RoutineScheduler;
class Scene;
class ScriptedInput;
class SettingsStore;
class TweenEngine;
class UiSystem;
struct LocalAdNetworkSettings;

struct EngineOptions {
    RuntimeSettings runtime;
    std::uint64_t seed = 1;
    // The assets folder that asset paths are relative to.
    std::filesystem::path assetsFolder;
    // The settings store: ":memory:" for one that keeps nothing, empty for the user's data
    // folder, otherwise a file path.
    std::string storePath = ":memory:";
    // Analytics events: a JSON-lines file, or kept in memory when empty.
    std::filesystem::path analyticsFile;
    // Behaviour of the local ad network (delays, fill, rewards).
    std::shared_ptr<const LocalAdNetworkSettings> adNetwork;
    // The time of day the game reads (TimeOfDay): this many seconds after midnight at game time
    // 0, advancing with game time, for headless runs; nothing for the device's clock (the window).
    std::optional<std::int32_t> timeOfDayStart = FixedTimeOfDay::kDefaultStartSecondsOfDay;
    // The asset loader's background loads and the local ad network's work on threads of their
    // own (true), or on the main thread (false; the only choice in a build without threads).
    // What they hand over, and at which frame, is the same either way.
    bool workerThreads = kWorkerThreadsAvailable;

    // The device services' backends. Each factory left empty gets the local backend, the
    // default: RecordingHaptics; JsonLinesAnalytics into analyticsFile, or MemoryAnalytics when
    // that is empty; a LocalAdNetwork with the adNetwork settings. Each runs once, in the
    // Engine's constructor. The ad network's gets the queue its RunOnMainThread posts to.
    std::function<std::unique_ptr<Haptics>()> makeHaptics;
    std::function<std::unique_ptr<Analytics>()> makeAnalytics;
    std::function<std::unique_ptr<AdNetwork>(MainThreadQueue& mainQueue)> makeAdNetwork;
};

// The composition root of one running game: a scene with every engine system made, provided to
// the scene's services and wired into the runtime's frame. Headless: the owner steps frames.
// Components reach the systems through GetScene().Services().Get<T>(), for T one of the
// systems below, and Random, SettingsStore, Haptics, Analytics, AdNetwork, TimeOfDay.
class Engine {
  public:
    explicit Engine(EngineOptions options);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    Scene& GetScene() { return *scene_; }
    Runtime& GetRuntime() { return *runtime_; }
    TweenEngine& Tweens() { return *tweens_; }
    RoutineScheduler& Routines() { return *routines_; }
    PhysicsWorld& Physics() { return *physics_; }
    InputSystem& Input() { return *input_; }
    ScriptedInput& Script() { return *script_; }
    UiSystem& Ui() { return *ui_; }
    SettingsStore& Store() { return *store_; }
    ComponentRegistry& Registry() { return *registry_; }
    AssetLoader& Assets() { return *assets_; }
    Random& GetRandom() { return random_; }
    // The device services, whichever backends they are.
    platform::Haptics& GetHaptics() { return *haptics_; }
    Analytics& GetAnalytics() { return *analytics_; }
    AdNetwork& GetAdNetwork() { return *ads_; }
    // The local backends, for tests and the headless runner. Each stops the program when the
    // options gave another backend.
    RecordingHaptics& Haptics();
    LocalAdNetwork& Ads();
    const TimeOfDay& GetTimeOfDay() const { return *timeOfDay_; }
    // What opening the store reported (empty when it opened cleanly).
    const std::string& StoreWarning() const { return storeWarning_; }
    // Where opening moved a damaged store file (empty when nothing was moved), so that a tool
    // that refuses to go on may put it back.
    const std::filesystem::path& StoreMovedAsideTo() const { return storeMovedAsideTo_; }

    void StepFrame() { runtime_->StepFrame(); }
    void StepSeconds(double seconds) { runtime_->StepSeconds(seconds); }

  private:
    EngineOptions options_;
    Random random_;
    std::unique_ptr<ComponentRegistry> registry_;
    std::unique_ptr<SettingsStore> store_;
    std::string storeWarning_;
    std::filesystem::path storeMovedAsideTo_;
    std::unique_ptr<platform::Haptics> haptics_;
    RecordingHaptics* localHaptics_ = nullptr;  // haptics_ when it is the local backend
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<TimeOfDay> timeOfDay_;
    std::unique_ptr<AdNetwork> ads_;
    LocalAdNetwork* localAds_ = nullptr;  // ads_ when it is the local backend
    std::unique_ptr<AssetLoader> assets_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<ScriptedInput> script_;
    std::unique_ptr<InputSystem> input_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<TweenEngine> tweens_;
    std::unique_ptr<RoutineScheduler> routines_;
};

// Registers the engine's own component types (UI, input, physics) under their class names.
void RegisterPlatformComponents(ComponentRegistry& registry);

}  // namespace platform
