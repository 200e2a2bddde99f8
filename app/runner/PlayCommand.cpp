#include "app/runner/PlayCommand.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "app/runner/AutoplayBot.h"
#include "app/runner/LevelFilesCheck.h"
#include "app/runner/ProfileTrace.h"
#include "app/runner/RunLimits.h"
#include "app/runner/RunScript.h"
#include "app/runner/RunSummary.h"
#include "app/runner/TraceLog.h"
#include "app/runner/TraceWriter.h"
#include "app/runner/TracingAnalytics.h"
#include "app/runner/WorldHash.h"
#include "flow/LevelListOverride.h"
#include "flow/RegisterGameComponents.h"
#include "platform/assets/AssetLoader.h"
#include "platform/assets/AssetPath.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/log/Log.h"
#include "platform/loop/TimeOfDay.h"
#include "platform/scene/Scene.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/store/SettingsFiles.h"
#include "platform/store/SettingsStore.h"
#include "platform/text/DeviceLocale.h"

namespace {

namespace fs = std::filesystem;

constexpr float kScreenWidth = 1080.0f;
constexpr float kScreenHeight = 1920.0f;
constexpr int kBrokenInput = 2;
constexpr int kTraceFailed = 3;

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return kBrokenInput;
}

// A level given on the command line, as a path inside the assets folder.
std::string AssetRelative(const fs::path& assets, const std::string& given) {
    std::error_code error;
    const fs::path asGiven(given);
    if (fs::exists(asGiven, error)) {
        const auto absolute = fs::weakly_canonical(asGiven, error);
        const auto root = fs::weakly_canonical(assets, error);
        const auto relative = absolute.lexically_relative(root);
        if (!relative.empty() && *relative.begin() != "..")
            return relative.generic_string();
    }
    return asGiven.generic_string();
}

// Whether two paths name the same file: by identity (device and inode, so hard links and
// symbolic links count) when both exist, else by their resolved spelling.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error))
        return fs::equivalent(a, b, error) && !error;
    const fs::path left = fs::weakly_canonical(a, error);
    if (error)
        return false;
    const fs::path right = fs::weakly_canonical(b, error);
    return !error && left == right;
}

// The input file that `trace` would overwrite, or an empty path.
fs::path InputNamedBy(const fs::path& trace, const std::vector<fs::path>& inputs) {
    for (const fs::path& input : inputs) {
        if (!input.empty() && SameFile(trace, input))
            return input;
    }
    return {};
}

// Whether `file` exists and lies inside `folder` (links resolved).
bool ExistingFileInside(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(file, error))
        return false;
    const fs::path resolvedFile = fs::weakly_canonical(file, error);
    if (error)
        return false;
    const fs::path resolvedFolder = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    const fs::path relative = resolvedFile.lexically_relative(resolvedFolder);
    return !relative.empty() && *relative.begin() != "..";
}

const char* HapticName(platform::HapticType type) {
    return type == platform::HapticType::Selection ? "selection" : "light_impact";
}

std::string CheckSeconds(double seconds) {
    if (std::isfinite(seconds) && seconds >= 0.0 && seconds <= RunLimits::kMaxRunSeconds)
        return {};
    return fmt::format("--seconds: must be from 0 to {} game seconds, got {:.6g}",
                       RunLimits::kMaxRunSeconds, seconds);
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

// The trace's game events, also telling the bot what the ad service does.
class BotWatchedEvents : public TraceEvents {
  public:
    using TraceEvents::TraceEvents;
    AutoplayBot* bot = nullptr;
    void AdStep(const std::string& kind, const std::string& step) override {
        TraceEvents::AdStep(kind, step);
        if (bot != nullptr)
            bot->AdStep(kind, step);
    }
};

// A store file that this run made: removed again when the run is refused, so that a refused
// run leaves the disk as it found it.
class CreatedStoreFile {
  public:
    explicit CreatedStoreFile(fs::path file) {
        std::error_code error;
        if (!file.empty() && !fs::exists(file, error) && !error)
            file_ = std::move(file);
    }
    void Remove() const {
        if (file_.empty())
            return;
        std::error_code error;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(fs::path(file_.string() + suffix), error);
    }

  private:
    fs::path file_;
};

// Undoes SettingsFiles::MoveAside: the fresh store made in its place goes, the damaged file
// and its companions return to their names.
void PutBackMovedStore(const fs::path& file, const fs::path& movedTo) {
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(fs::path(file.string() + suffix), error);
    fs::rename(movedTo, file, error);
    if (error) {
        std::fprintf(stderr, "the damaged store stays at %s: could not move it back to %s: %s\n",
                     movedTo.string().c_str(), file.string().c_str(), error.message().c_str());
        return;
    }
    for (const char* companion : {"-wal", "-shm"}) {
        const fs::path from(movedTo.string() + companion);
        if (fs::exists(from, error))
            fs::rename(from, fs::path(file.string() + companion), error);
    }
    std::fprintf(stderr, "the damaged store was put back at %s, as it was\n",
                 file.string().c_str());
}

}  // namespace

CLI::App* AddPlayCommand(CLI::App& app, PlayOptions& options) {
    CLI::App* play = app.add_subcommand("play", "Run the game headless, frame by frame");
    play->add_option("--scene", options.scene, "Scene asset to run (inside the assets folder)");
    play->add_option("--store", options.store,
                     "Settings store file; :memory: for a throwaway one (default: the user's)");
    // Read by hand: a number beyond 64 bits must be refused, not wrapped into another seed.
    play->add_option_function<std::string>(
            "--seed",
            [&options](const std::string& text) {
                std::uint64_t seed = 0;
                const char* end = text.data() + text.size();
                const auto [stop, error] = std::from_chars(text.data(), end, seed);
                if (error != std::errc() || stop != end || text.empty()) {
                    throw CLI::ValidationError(
                        "--seed", "expected a whole number from 0 to 18446744073709551615");
                }
                options.seed = seed;
            },
            "Seed of the engine's random generator (default 1)")
        ->type_name("UINT");
    play->add_option("--script", options.script,
                     "Run script (JSON: store values and timed actions)");
    play->add_option(
        "--seconds", options.seconds,
        fmt::format("Game seconds to run, 0 to {} (default 30)", RunLimits::kMaxRunSeconds));
    play->add_option("--trace", options.trace,
                     "Write the JSON-lines trace here; - for standard output");
    play->add_option("--levels", options.levels,
                     "Play these level files, in this order and then in rotation");
    play->add_option("--time-of-day", options.timeOfDay,
                     "Local time of day at the start, HH:MM:SS (default 12:00:00)");
    play->add_option("--locale", options.locale,
                     "Device culture for number and time texts (default C)");
    play->add_flag("--profile", options.profile,
                   "Write the frame profile (time per phase, counts) into the trace each second");
    play->add_flag("--bot", options.bot,
                   "Let the autoplay bot play: it steers with a finger and presses the buttons");
    play->add_flag("--world-hash", options.worldHash,
                   "End the trace with a hash of the whole world state (a `world` line)");
    play->add_flag("!--no-threads", options.workerThreads,
                   "Run background loads and the ad network on the main thread, as a build "
                   "without threads does");
    return play;
}

int RunPlay(const PlayOptions& options) {
    // Everything is checked before the store is touched, and the start's own writes are held
    // until every level the scene may play has loaded.
    if (const std::string problem = CheckSeconds(options.seconds); !problem.empty())
        return Fail(problem);
    const std::optional<std::int32_t> startTime = platform::TimeOfDay::Parse(options.timeOfDay);
    if (!startTime) {
        return Fail(fmt::format("--time-of-day: expected HH:MM:SS on a 24-hour clock, got \"{}\"",
                                options.timeOfDay.substr(0, 40)));
    }
    const platform::DeviceLocale::Scope restoreLocale;
    if (const std::string problem = platform::DeviceLocale::Adopt(options.locale);
        !problem.empty()) {
        return Fail("--locale: " + problem);
    }
    RunScript script;
    if (!options.script.empty()) {
        auto loaded =
            RunScript::Load(options.script, RunLimits::kFrameSeconds, kScreenWidth, kScreenHeight);
        if (auto* error = std::get_if<std::string>(&loaded))
            return Fail(*error);
        script = std::move(std::get<RunScript>(loaded));
    }

    const bool inMemoryStore = options.store == ":memory:";
    const fs::path storeFile = inMemoryStore           ? fs::path()
                               : options.store.empty() ? platform::SettingsFiles::DefaultPath()
                                                       : fs::path(options.store);
    // The recovery that moves a damaged store aside is for databases and the user's own store;
    // a path given by hand that names some other file is more likely a slip.
    if (!options.store.empty() && !inMemoryStore &&
        !platform::SettingsFiles::MayBeStore(storeFile)) {
        return Fail(fmt::format(
            "--store {}: the file exists and is not a settings store (no SQLite database); it was "
            "left alone",
            options.store));
    }
    const bool traceToFile = !options.trace.empty() && options.trace != "-";
    // Files the trace must not overwrite; the scene's and the levels' files join once known.
    std::vector<fs::path> inputs;
    if (!storeFile.empty()) {
        for (const char* suffix : {"", "-wal", "-shm"})
            inputs.emplace_back(storeFile.string() + suffix);
    }
    if (!options.script.empty())
        inputs.emplace_back(options.script);
    auto traceOverwrites = [&](const fs::path& input) {
        return fmt::format(
            "--trace {}: names an input of the run ({}); the trace would "
            "overwrite it",
            options.trace, input.string());
    };
    if (traceToFile) {
        if (const fs::path input = InputNamedBy(options.trace, inputs); !input.empty())
            return Fail(traceOverwrites(input));
    }

    // The ad network's clock is the game's: the loop below moves it frame by frame.
    auto adSettings = std::make_shared<platform::LocalAdNetworkSettings>(script.ads);
    adSettings->manualTime = true;
    adSettings->fillSeed = options.seed;

    const CreatedStoreFile createdStore(storeFile);
    auto engine = [&] {
        platform::EngineOptions engineOptions;
        engineOptions.runtime.headlessFrameSeconds = RunLimits::kFrameSeconds;
        engineOptions.seed = options.seed;
        engineOptions.assetsFolder = options.assets;
        engineOptions.storePath = options.store;
        engineOptions.timeOfDayStart = *startTime;
        engineOptions.adNetwork = adSettings;
        engineOptions.workerThreads = options.workerThreads;
        return std::make_unique<platform::Engine>(engineOptions);
    }();
    // A refused start: the engine (and its store connection) goes first, then what it created;
    // a damaged store that opening moved aside goes back, as it was.
    auto refuse = [&](const std::string& message) {
        const fs::path movedAside = engine->StoreMovedAsideTo();
        engine.reset();
        createdStore.Remove();
        if (!movedAside.empty())
            PutBackMovedStore(storeFile, movedAside);
        return Fail(message);
    };
    RegisterGameComponents(engine->Registry());  // the engine registered its own types
    if (!engine->StoreWarning().empty())
        platform::Log::Warning("{}", engine->StoreWarning());
    engine->Assets().SetHandoverFrames(script.loadFrames.value_or(1));

    const platform::AssetResult scene = engine->Assets().LoadBlocking(options.scene);
    if (!scene)
        return refuse(scene.ErrorText());
    if (const platform::AssetPath sceneFile =
            platform::AssetPath::Resolve(engine->Assets().Folder(), options.scene);
        sceneFile.Ok()) {
        inputs.push_back(sceneFile.file);
    }
    LevelListOverride levelOverride;
    for (const std::string& level : options.levels) {
        const std::string path = AssetRelative(engine->Assets().Folder(), level);
        const platform::AssetResult loaded = engine->Assets().LoadBlocking(path);
        if (!loaded)
            return refuse(loaded.ErrorText());
        levelOverride.levelPaths.push_back(path);
    }
    if (!levelOverride.levelPaths.empty())
        engine->GetScene().Services().Provide(&levelOverride);

    platform::SettingsStore& store = engine->Store();
    if (!store.BeginBatch())
        return refuse("the store cannot be written: " + store.LastError());
    const platform::Clock& clock = engine->GetRuntime().GetClock();
    TraceWriter trace(nullptr, [&clock] { return clock.Time(); });
    trace.Hold();
    BotWatchedEvents events(trace);
    engine->GetScene().Services().Provide<GameEvents>(&events);
    // Log records join the trace from here; it goes before the engine on every way out.
    std::optional<TraceLog> traceLog;
    traceLog.emplace(trace, engine->GetRuntime().MainQueue());
    TracingAnalytics analytics(engine->GetAnalytics(), trace);
    engine->GetScene().Services().Provide<platform::Analytics>(&analytics);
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
    engine->Haptics().SetObserver([&trace](platform::HapticType type) {
        trace.Write("haptic", {{"type", HapticName(type)}});
    });
    auto refuseStarted = [&](const std::string& message) {
        traceLog.reset();
        store.SetWriteObserver({});
        engine->Haptics().SetObserver({});
        store.EndBatch(false);
        return refuse(message);
    };

    platform::GameObject& sceneRoot = engine->GetScene().Instantiate(*scene.prefab);
    if (!events.FirstDataError().empty())
        return refuseStarted(events.FirstDataError());
    const LevelFilesCheck levels = LevelFilesCheck::Run(engine->Assets());
    if (!levels.problems.empty()) {
        std::string message;
        for (const std::string& problem : levels.problems)
            message += (message.empty() ? "" : "\n") + problem;
        return refuseStarted(message);
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> ownedTrace(nullptr, &std::fclose);
    std::FILE* traceFile = nullptr;
    if (options.trace == "-") {
        traceFile = stdout;
    } else if (traceToFile) {
        inputs.insert(inputs.end(), levels.files.begin(), levels.files.end());
        for (const std::string& level : levelOverride.levelPaths) {
            if (const platform::AssetPath file =
                    platform::AssetPath::Resolve(engine->Assets().Folder(), level);
                file.Ok()) {
                inputs.push_back(file.file);
            }
        }
        if (const fs::path input = InputNamedBy(options.trace, inputs); !input.empty())
            return refuseStarted(traceOverwrites(input));
        // Prefabs and other assets the game loads as it goes are inputs too.
        if (ExistingFileInside(options.trace, engine->Assets().Folder())) {
            return refuseStarted(fmt::format(
                "--trace {}: names a file in the assets folder {}; the trace would overwrite it",
                options.trace, engine->Assets().Folder().string()));
        }
        ownedTrace.reset(std::fopen(options.trace.c_str(), "w"));
        if (!ownedTrace) {
            return refuseStarted(fmt::format("{}: cannot write the trace file: {}", options.trace,
                                             std::strerror(errno)));
        }
        traceFile = ownedTrace.get();
    }
    if (!store.EndBatch(true)) {
        traceLog.reset();
        store.SetWriteObserver({});
        engine->Haptics().SetObserver({});
        return refuse("the store cannot be written: " + store.LastError());
    }
    trace.Attach(traceFile);

    auto traceFailed = [&] {
        store.SetWriteObserver({});
        engine->Haptics().SetObserver({});
        std::fprintf(stderr, "%s: the trace could not be written (%s); the run stopped\n",
                     options.trace.c_str(), trace.Error().c_str());
        return kTraceFailed;
    };
    platform::ScriptedInput& input = engine->Script();
    auto* ads = engine->GetScene().Services().Find<platform::LocalAdNetwork>();
    std::int64_t adsTimeNs = 0;
    std::size_t clicksSeen = 0;
    std::vector<std::string> clickPaths;  // as scripted, in the order the clicks are recorded
    std::size_t problemsSeen = 0;
    const long frames =
        static_cast<long>(std::ceil(options.seconds / RunLimits::kFrameSeconds - 1e-9));
    std::optional<ProfileTrace> profile;
    if (options.profile)
        profile.emplace(trace, engine->GetRuntime());
    std::optional<AutoplayBot> bot;
    if (options.bot)
        bot.emplace(engine->GetScene(), input, store, options.seed);
    events.bot = bot ? &*bot : nullptr;
    // The bot goes before the events that point at it, on every way out.
    const std::unique_ptr<BotWatchedEvents, void (*)(BotWatchedEvents*)> forgetBot(
        &events, [](BotWatchedEvents* watched) { watched->bot = nullptr; });
    for (long frame = 1; frame <= frames; ++frame) {
        if (bot) {
            const std::size_t queued = bot->ClicksQueued();
            bot->BeforeFrame(clock.Time());
            // The bot's clicks are traced by the path of the button found.
            clickPaths.resize(clickPaths.size() + (bot->ClicksQueued() - queued));
        }
        for (const RunScript::Step& step : script.StepsAt(frame)) {
            if (step.kind == RunScript::Step::Kind::Click)
                clickPaths.push_back(step.path);
            Apply(step, sceneRoot, input, ads);
        }
        // The network raises on its own thread everything due by this frame's time before the
        // frame starts, and the frame drains what its handlers handed over: the same inputs
        // always hand the same events over in the same frame.
        if (ads != nullptr) {
            const std::int64_t frameTimeNs =
                clock.TimeNanoseconds() + platform::Clock::FromSeconds(RunLimits::kFrameSeconds);
            ads->AdvanceTime(frameTimeNs - adsTimeNs);
            adsTimeNs = frameTimeNs;
        }
        engine->StepFrame();
        if (profile)
            profile->AfterFrame();
        for (; clicksSeen < input.Clicks().size(); ++clicksSeen) {
            const auto& click = input.Clicks()[clicksSeen];
            const std::string& button =
                clicksSeen < clickPaths.size() && !clickPaths[clicksSeen].empty()
                    ? clickPaths[clicksSeen]
                    : click.target;
            trace.Write("click", {{"button", button},
                                  {"handled", click.result.Handled()},
                                  {"result", click.result.Reason()}});
        }
        for (; problemsSeen < input.Problems().size(); ++problemsSeen) {
            platform::Log::Warning("script: {}", input.Problems()[problemsSeen]);
        }
        if (!trace.Flush())
            return traceFailed();
        if (bot) {
            bot->AfterFrame(clock.Time());
            if (options.stopAfterFirstRun && bot->FirstRunDone())
                break;
        }
    }
    if (bot && options.botRuns != nullptr)
        *options.botRuns = bot->Runs();
    if (options.worldHash || options.worldHashOut != nullptr) {
        const std::uint64_t hash = WorldHash(*engine);
        if (options.worldHashOut != nullptr)
            *options.worldHashOut = hash;
        if (options.worldHash)
            trace.Write("world", {{"hash", fmt::format("{:016x}", hash)}});
    }
    trace.Write("summary", RunSummary(store));
    store.SetWriteObserver({});
    engine->Haptics().SetObserver({});
    if (!trace.Flush())
        return traceFailed();
    if (ownedTrace && std::fclose(ownedTrace.release()) != 0) {
        std::fprintf(stderr, "%s: the trace could not be written (%s)\n", options.trace.c_str(),
                     std::strerror(errno));
        return kTraceFailed;
    }
    return 0;
}
