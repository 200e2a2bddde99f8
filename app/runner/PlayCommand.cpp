#include "app/runner/PlayCommand.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "app/runner/ProfileTrace.h"
#include "app/runner/RunScript.h"
#include "app/runner/TraceLog.h"
#include "app/runner/TraceWriter.h"
#include "app/runner/TracingAnalytics.h"
#include "flow/LevelListOverride.h"
#include "flow/RegisterGameComponents.h"
#include "flow/SavedKeys.h"
#include "flow/TopBarController.h"
#include "platform/assets/AssetLoader.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/log/Log.h"
#include "platform/scene/Scene.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kScreenWidth = 1080.0f;
constexpr float kScreenHeight = 1920.0f;

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
}

// A level given on the command line, as a path inside the assets folder.
std::string AssetRelative(const std::filesystem::path& assets, const std::string& given) {
    std::error_code error;
    const std::filesystem::path asGiven(given);
    if (std::filesystem::exists(asGiven, error)) {
        const auto absolute = std::filesystem::weakly_canonical(asGiven, error);
        const auto root = std::filesystem::weakly_canonical(assets, error);
        const auto relative = absolute.lexically_relative(root);
        if (!relative.empty() && *relative.begin() != "..")
            return relative.generic_string();
    }
    return asGiven.generic_string();
}

const char* HapticName(platform::HapticType type) {
    return type == platform::HapticType::Selection ? "selection" : "light_impact";
}

nlohmann::ordered_json StoredTable(platform::SettingsStore& store) {
    nlohmann::ordered_json table = nlohmann::ordered_json::object();
    for (const SavedKeys::IntKey* key : SavedKeys::IntKeys) {
        table[std::string(key->name)] = SavedKeys::Read(store, *key);
    }
    for (int item = 0; item < SavedKeys::StoreItemCount; ++item) {
        const std::string key = SavedKeys::StoreItemKey(item);
        table[key] = store.GetInt(key, SavedKeys::StoreItemDefault);
    }
    for (const SavedKeys::TextKey* key : SavedKeys::TextKeys) {
        table[std::string(key->name)] = SavedKeys::Read(store, *key);
    }
    return table;
}

nlohmann::ordered_json Summary(platform::SettingsStore& store) {
    nlohmann::ordered_json summary = nlohmann::ordered_json::object();
    summary["store"] = StoredTable(store);
    if (const PlayerController* player = PlayerController::Instance()) {
        summary["health"] = player->health;
        summary["label"] = player->healthLbl ? player->healthLbl->text : "";
        summary["CrystalsCount"] = player->CrystalsCount;
        summary["Multiplier"] = player->Multiplier;
        const platform::Vec3 at = player->GetTransform().Position();
        auto millimetres = [](float value) {
            return std::round(static_cast<double>(value) * 1000.0) / 1000.0 + 0.0;  // no "-0"
        };
        summary["position"] = {millimetres(at.x), millimetres(at.y), millimetres(at.z)};
        // The worn hat: the object under the hat holder, by name; null when none is worn.
        summary["hat"] = nullptr;
        if (player->hatHolder) {
            for (platform::Transform* hat : player->hatHolder->GetTransform().Children()) {
                if (!hat->Owner().IsBeingDestroyed()) {
                    summary["hat"] = hat->Owner().Name();
                    break;
                }
            }
        }
    }
    if (const TopBarController* topBar = TopBarController::Instance();
        topBar != nullptr && topBar->levelTxt) {
        try {
            summary["level"] = std::stoi(topBar->levelTxt->text);
        } catch (const std::exception&) {
            summary["level"] = topBar->levelTxt->text;
        }
    }
    return summary;
}

// Script paths may leave out the scene's root ("UI/Canvas/ShopBtn" for "Main/UI/Canvas/ShopBtn").
void Click(const std::string& path, platform::GameObject& sceneRoot,
           platform::ScriptedInput& input) {
    platform::Scene& scene = sceneRoot.GetScene();
    platform::GameObject* object = scene.FindByPath(path);
    if (object == nullptr)
        object = scene.FindByPath(sceneRoot.Name() + "/" + path);
    if (object != nullptr) {
        input.Click(*object);
    } else {
        input.Click(path);  // recorded as not found
    }
}

void Apply(const RunScript::Step& step, platform::GameObject& sceneRoot,
           platform::ScriptedInput& input, platform::LocalAdNetwork* ads) {
    using Kind = RunScript::Step::Kind;
    switch (step.kind) {
        case Kind::Joystick:
            input.SetJoystick(step.x, step.y);
            break;
        case Kind::Down:
            input.Down(step.x, step.y);
            break;
        case Kind::Move:
            input.Move(step.x, step.y);
            break;
        case Kind::Up:
            input.Up();
            break;
        case Kind::Click:
            Click(step.path, sceneRoot, input);
            break;
        case Kind::CloseAd:
            if (ads != nullptr)
                ads->CloseShownAds();
            break;
    }
}

// Starts the scene once in a separate engine with an in-memory store and returns the first
// data error the game reports, or an empty text.
std::string DryStartError(const PlayOptions& options, const platform::Prefab& scene,
                          LevelListOverride levelOverride,
                          std::shared_ptr<const platform::LocalAdNetworkSettings> ads) {
    platform::EngineOptions engineOptions;
    engineOptions.assetsFolder = options.assets;
    engineOptions.storePath = ":memory:";
    engineOptions.adNetwork = std::move(ads);
    platform::Engine engine(engineOptions);
    RegisterGameComponents(engine.Registry());
    if (!levelOverride.levelPaths.empty())
        engine.GetScene().Services().Provide(&levelOverride);
    TraceWriter silent(nullptr, [] { return 0.0; });
    TraceEvents events(silent);
    engine.GetScene().Services().Provide<GameEvents>(&events);
    // The scene as already loaded: its values hold no tie to the loader that read them.
    engine.GetScene().Instantiate(scene);
    return events.FirstDataError();
}

}  // namespace

CLI::App* AddPlayCommand(CLI::App& app, PlayOptions& options) {
    CLI::App* play = app.add_subcommand("play", "Run the game headless, frame by frame");
    play->add_option("--scene", options.scene, "Scene asset to run (inside the assets folder)");
    play->add_option("--store", options.store,
                     "Settings store file; :memory: for a throwaway one (default: the user's)");
    play->add_option("--seed", options.seed, "Seed of the engine's random generator");
    play->add_option("--script", options.script,
                     "Run script (JSON: store values and timed actions)");
    play->add_option("--seconds", options.seconds, "Game seconds to run")
        ->check(CLI::NonNegativeNumber);
    play->add_option("--trace", options.trace,
                     "Write the JSON-lines trace here; - for standard output");
    play->add_option("--levels", options.levels,
                     "Play these level files, in this order and then in rotation");
    play->add_flag("--profile", options.profile,
                   "Write the frame profile (time per phase, counts) into the trace each second");
    return play;
}

int RunPlay(const PlayOptions& options) {
    RunScript script;
    if (!options.script.empty()) {
        auto loaded = RunScript::Load(options.script, kFrameSeconds, kScreenWidth, kScreenHeight);
        if (auto* error = std::get_if<std::string>(&loaded))
            return Fail(*error);
        script = std::move(std::get<RunScript>(loaded));
    }

    platform::EngineOptions engineOptions;
    engineOptions.runtime.headlessFrameSeconds = kFrameSeconds;
    engineOptions.seed = options.seed;
    engineOptions.assetsFolder = options.assets;
    engineOptions.storePath = options.store;
    // The ad network's clock is the game's: the loop below moves it frame by frame.
    auto adSettings = std::make_shared<platform::LocalAdNetworkSettings>(script.ads);
    adSettings->manualTime = true;
    adSettings->fillSeed = options.seed;
    engineOptions.adNetwork = adSettings;
    platform::Engine engine(engineOptions);
    RegisterGameComponents(engine.Registry());  // the engine registered its own types
    if (!engine.StoreWarning().empty())
        platform::Log::Warning("{}", engine.StoreWarning());

    // Everything is checked before the store is touched.
    const platform::AssetResult scene = engine.Assets().LoadBlocking(options.scene);
    if (!scene)
        return Fail(scene.ErrorText());
    LevelListOverride levelOverride;
    for (const std::string& level : options.levels) {
        const std::string path = AssetRelative(engine.Assets().Folder(), level);
        const platform::AssetResult loaded = engine.Assets().LoadBlocking(path);
        if (!loaded)
            return Fail(loaded.ErrorText());
        levelOverride.levelPaths.push_back(path);
    }
    if (!levelOverride.levelPaths.empty())
        engine.GetScene().Services().Provide(&levelOverride);
    // The scene's own data (its level lists) is checked on a dry start with a throwaway store,
    // since the game goes on past such errors and its start already writes progress.
    if (const std::string error = DryStartError(options, *scene.prefab, levelOverride, adSettings);
        !error.empty()) {
        return Fail(error);
    }

    std::FILE* traceFile = nullptr;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> ownedTrace(nullptr, &std::fclose);
    if (options.trace == "-") {
        traceFile = stdout;
    } else if (!options.trace.empty()) {
        ownedTrace.reset(std::fopen(options.trace.c_str(), "w"));
        if (!ownedTrace)
            return Fail(fmt::format("{}: cannot write the trace file", options.trace));
        traceFile = ownedTrace.get();
    }
    const platform::Clock& clock = engine.GetRuntime().GetClock();
    TraceWriter trace(traceFile, [&clock] { return clock.Time(); });
    TraceEvents events(trace);
    engine.GetScene().Services().Provide<GameEvents>(&events);
    const TraceLog traceLog(trace, engine.GetRuntime().MainQueue());
    TracingAnalytics analytics(engine.GetAnalytics(), trace);
    engine.GetScene().Services().Provide<platform::Analytics>(&analytics);

    platform::SettingsStore& store = engine.Store();
    for (const auto& [key, value] : script.store) {
        if (const int* number = std::get_if<int>(&value)) {
            store.SetInt(key, *number);
        } else {
            store.SetString(key, std::get<std::string>(value));
        }
    }
    store.SetWriteObserver(
        [&trace](const std::string& key, const std::string& text, bool isInteger) {
            nlohmann::ordered_json value = text;
            if (isInteger)
                value = std::stoll(text);
            trace.Write("store", {{"key", key}, {"value", value}});
        });
    engine.Haptics().SetObserver([&trace](platform::HapticType type) {
        trace.Write("haptic", {{"type", HapticName(type)}});
    });

    platform::GameObject& sceneRoot = engine.GetScene().Instantiate(*scene.prefab);
    if (!events.FirstDataError().empty()) {
        store.SetWriteObserver({});
        return Fail(events.FirstDataError());
    }

    platform::ScriptedInput& input = engine.Script();
    auto* ads = engine.GetScene().Services().Find<platform::LocalAdNetwork>();
    std::int64_t adsTimeNs = 0;
    std::size_t clicksSeen = 0;
    std::vector<std::string> clickPaths;  // as scripted, in the order the clicks are recorded
    std::size_t problemsSeen = 0;
    const long frames = static_cast<long>(std::ceil(options.seconds / kFrameSeconds - 1e-9));
    std::optional<ProfileTrace> profile;
    if (options.profile)
        profile.emplace(trace, engine.GetRuntime());
    for (long frame = 1; frame <= frames; ++frame) {
        if (auto steps = script.frames.find(frame); steps != script.frames.end()) {
            for (const RunScript::Step& step : steps->second) {
                if (step.kind == RunScript::Step::Kind::Click)
                    clickPaths.push_back(step.path);
                Apply(step, sceneRoot, input, ads);
            }
        }
        // The network raises on its own thread everything due by this frame's time before the
        // frame starts, and the frame drains what its handlers handed over: the same inputs
        // always hand the same events over in the same frame.
        if (ads != nullptr) {
            const std::int64_t frameTimeNs =
                clock.TimeNanoseconds() + platform::Clock::FromSeconds(kFrameSeconds);
            ads->AdvanceTime(frameTimeNs - adsTimeNs);
            adsTimeNs = frameTimeNs;
        }
        engine.StepFrame();
        if (profile)
            profile->AfterFrame();
        for (; clicksSeen < input.Clicks().size(); ++clicksSeen) {
            const auto& click = input.Clicks()[clicksSeen];
            const std::string& button =
                clicksSeen < clickPaths.size() ? clickPaths[clicksSeen] : click.target;
            trace.Write("click", {{"button", button},
                                  {"handled", click.result.Handled()},
                                  {"result", click.result.Reason()}});
        }
        for (; problemsSeen < input.Problems().size(); ++problemsSeen) {
            platform::Log::Warning("script: {}", input.Problems()[problemsSeen]);
        }
    }
    trace.Write("summary", Summary(store));
    store.SetWriteObserver({});
    engine.Haptics().SetObserver({});
    return 0;
}
