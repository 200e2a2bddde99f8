/*
 * Builds the parts of one running game in dependency order, wires them together and takes them
 * down again. The constructor makes the component registry, the settings store and two device
 * services first, then the scene and the runtime on it, then what needs the runtime's clock or
 * queue, and last the systems that work on the scene. The runtime and the scene's services get
 * plain pointers while the Engine's own members keep ownership, so the order in the destructor
 * decides what can still be reached during teardown.
 */
#include "platform/engine/Engine.h"

#include "platform/assets/AssetLoader.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/log/Check.h"
#include "platform/loop/DeviceTimeOfDay.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/scene/Scene.h"
#include "platform/services/JsonLinesAnalytics.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/MemoryAnalytics.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/store/SettingsStore.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/UiSystem.h"

namespace platform {

// The seed is read from options_ because the parameter has been moved from by then; this relies on
// options_ being declared before random_ in the class.
Engine::Engine(EngineOptions options) : options_(std::move(options)), random_(options_.seed) {
    registry_ = std::make_unique<ComponentRegistry>();
    RegisterPlatformComponents(*registry_);

    if (options_.storePath == ":memory:") {
        store_ = SettingsStore::OpenInMemory();
    } else {
        // An empty path opens the default store, and anything else but ":memory:" is taken as a
        // file path. The warning and the moved-aside path are filled only here, so both stay empty
        // for an in-memory store.
        SettingsStoreOpenResult opened = options_.storePath.empty()
                                             ? SettingsStore::OpenDefault()
                                             : SettingsStore::Open(options_.storePath);
        store_ = std::move(opened.store);
        storeWarning_ = std::move(opened.warning);
        storeMovedAsideTo_ = std::move(opened.movedAsideTo);
    }
    if (options_.makeHaptics) {
        haptics_ = options_.makeHaptics();
    } else {
        auto local = std::make_unique<RecordingHaptics>();
        // Taken before ownership moves into haptics_. It stays null when a factory made the
        // backend, which is how Haptics() tells the two cases apart; localAds_ works the same way
        // for Ads().
        localHaptics_ = local.get();
        haptics_ = std::move(local);
    }
    if (options_.makeAnalytics) {
        analytics_ = options_.makeAnalytics();
    } else if (options_.analyticsFile.empty()) {
        analytics_ = std::make_unique<MemoryAnalytics>();
    } else {
        analytics_ = std::make_unique<JsonLinesAnalytics>(options_.analyticsFile);
    }

    scene_ = std::make_unique<Scene>();
    runtime_ = std::make_unique<Runtime>(*scene_, options_.runtime);
    // Tests whether a start is present, not its value, so a start of 0 (midnight) still selects
    // the fixed clock. That clock is given the runtime's, so the runtime has to exist by now.
    if (options_.timeOfDayStart) {
        timeOfDay_ =
            std::make_unique<FixedTimeOfDay>(runtime_->GetClock(), *options_.timeOfDayStart);
    } else {
        timeOfDay_ = std::make_unique<DeviceTimeOfDay>();
    }
    if (options_.makeAdNetwork) {
        ads_ = options_.makeAdNetwork(runtime_->MainQueue());
    } else {
        LocalAdNetworkSettings adSettings =
            options_.adNetwork ? *options_.adNetwork : LocalAdNetworkSettings{};
        // Both flags must be true for the network to get its own thread: ownThread true with
        // workerThreads false gives false. The change is made on a copy, so the caller's shared
        // settings keep their value.
        adSettings.ownThread = adSettings.ownThread && options_.workerThreads;
        auto local = std::make_unique<LocalAdNetwork>(runtime_->MainQueue(), adSettings);
        localAds_ = local.get();
        ads_ = std::move(local);
    }
    // Runs after the three factories and before the pointers are handed out, so a factory that
    // returns null stops the program here and not at a later use.
    PLATFORM_CHECK(haptics_ && analytics_ && ads_,
                   "EngineOptions: a service factory returned nothing; return a backend, or "
                   "leave the factory empty for the local one");
    assets_ = std::make_unique<AssetLoader>(options_.assetsFolder, *registry_);
    assets_->SetWorkerThread(options_.workerThreads);
    ui_ = std::make_unique<UiSystem>(*scene_);
    script_ = std::make_unique<ScriptedInput>(*scene_);
    input_ = std::make_unique<InputSystem>(*scene_, script_.get());
    physics_ = std::make_unique<PhysicsWorld>(*scene_);
    tweens_ = std::make_unique<TweenEngine>(*scene_);
    routines_ = std::make_unique<RoutineScheduler>(*scene_);

    runtime_->SetInputSystem(input_.get());
    runtime_->SetPhysicsSystem(physics_.get());
    runtime_->SetTweenSystem(tweens_.get());
    runtime_->SetRoutineSystem(routines_.get());

    // These entries are plain pointers to objects the Engine owns. RecordingHaptics and
    // LocalAdNetwork are null here when a factory supplied that backend. The input system is not
    // in the list because its constructor already provides it.
    ServiceRegistry& services = scene_->Services();
    services.Provide<Random>(&random_);
    services.Provide<SettingsStore>(store_.get());
    services.Provide<platform::Haptics>(haptics_.get());
    services.Provide<RecordingHaptics>(localHaptics_);
    services.Provide<Analytics>(analytics_.get());
    services.Provide<AdNetwork>(ads_.get());
    services.Provide<LocalAdNetwork>(localAds_);
    services.Provide<AssetLoader>(assets_.get());
    services.Provide<ComponentRegistry>(registry_.get());
    services.Provide<ScriptedInput>(script_.get());
    services.Provide<TimeOfDay>(timeOfDay_.get());
}

RecordingHaptics& Engine::Haptics() {
    PLATFORM_CHECK(localHaptics_ != nullptr,
                   "Engine::Haptics: the engine was given another haptics backend; use "
                   "GetHaptics()");
    return *localHaptics_;
}

LocalAdNetwork& Engine::Ads() {
    PLATFORM_CHECK(localAds_ != nullptr,
                   "Engine::Ads: the engine was given another ad network; use GetAdNetwork()");
    return *localAds_;
}

Engine::~Engine() {
    // The physics world goes first: its colliders and bodies then forget it all at once, and
    // the static ones stay in the trees that go whole with it, rather than each leaving the
    // world on its own as its object goes (nothing is told of a teardown's removals either
    // way). Other components release themselves from the systems, so the objects go next,
    // while those systems still stand; the systems then go in reverse order of their making,
    // and the empty scene last.
    physics_.reset();
    // The store, haptics, analytics, registry and random generator are not reset in this body; as
    // members they are destroyed after it, so they still exist while the components go.
    scene_->Clear();
    routines_.reset();
    tweens_.reset();
    // Input goes before the script because it holds a plain pointer to it as its finger source.
    input_.reset();
    script_.reset();
    ui_.reset();
    assets_.reset();
    // The ad network was given the runtime's main-thread queue, so it has to go while the runtime
    // still exists; the runtime in turn goes before the scene it was built on.
    ads_.reset();
    runtime_.reset();
    scene_.reset();
}

}  // namespace platform
