/*
 * Plays one run of the game from its options. Start checks the input, builds the engine, and holds
 * back the store's writes and the trace's lines until the scene and its levels have passed. Frame
 * then gathers the input of the bot, the script and the caller, moves the ad network's clock,
 * steps the engine and flushes the trace. Finish adds the closing lines and closes the trace file.
 * Start must have returned 0 before Frame or Finish is called, and a start refused after the
 * engine was built drops it before store files are removed or put back.
 */
#include "app/runner/PlaySession.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "app/runner/AutoplayBot.h"
#include "app/runner/LevelFilesCheck.h"
#include "app/runner/ProfileTrace.h"
#include "app/runner/RunLimits.h"
#include "app/runner/RunRecorder.h"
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
#include "platform/ui/Camera.h"

namespace {

namespace fs = std::filesystem;

// Start compares the run's screen with this size: an equal one is not sent to the camera unless
// the script names a screen.
constexpr float kScreenWidth = 1080.0f;
constexpr float kScreenHeight = 1920.0f;
constexpr int kBrokenInput = 2;
// Finish also returns this when the recording cannot be written; the same failure during Start
// gives kBrokenInput.
constexpr int kTraceFailed = 3;

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return kBrokenInput;
}

// A level given on the command line, as a path inside the assets folder.
std::string AssetRelative(const fs::path& assets, const std::string& given) {
    std::error_code error;
    const fs::path asGiven(given);
    // A file found from the working directory goes first: started in /game with assets in
    // /game/assets, "assets/Levels/3.json" becomes "Levels/3.json". A name not found there, or a
    // file outside the folder, is passed on as typed for the loader to resolve.
    if (fs::exists(asGiven, error)) {
        const auto absolute = fs::weakly_canonical(asGiven, error);
        const auto root = fs::weakly_canonical(assets, error);
        const auto relative = absolute.lexically_relative(root);
        // An empty result means that no relative path exists, and a first part of ".." that the
        // file lies outside the folder.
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
    // weakly_canonical also takes a path whose last parts do not exist yet, such as a trace still
    // to be created.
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
    // A file that is not there yet cannot be overwritten, so a new one may be made inside the
    // folder.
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
    // Every type other than Selection is written as "light_impact".
    return type == platform::HapticType::Selection ? "selection" : "light_impact";
}

// Returns an empty string for a good value. Both ends count as good, while NaN and infinity are
// refused.
std::string CheckSeconds(double seconds) {
    if (std::isfinite(seconds) && seconds >= 0.0 && seconds <= RunLimits::kMaxRunSeconds)
        return {};
    return fmt::format("--seconds: must be from 0 to {} game seconds, got {:.6g}",
                       RunLimits::kMaxRunSeconds, seconds);
}

}  // namespace

// The trace's game events, also telling the bot what the ad service does.
class BotWatchedEvents : public TraceEvents {
  public:
    using TraceEvents::TraceEvents;
    // Null until the end of Start, and for a run without the bot; AdStep then writes the trace
    // line and nothing more.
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
    // file_ is set only for a path that does not exist yet. An empty path, as for the in-memory
    // store, or a failed lookup leaves it empty, and Remove then does nothing.
    explicit CreatedStoreFile(fs::path file) {
        std::error_code error;
        if (!file.empty() && !fs::exists(file, error) && !error)
            file_ = std::move(file);
    }
    void Remove() const {
        if (file_.empty())
            return;
        std::error_code error;
        // SQLite keeps these companions beside the database. One that does not exist is no error
        // for fs::remove.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(fs::path(file_.string() + suffix), error);
    }

  private:
    fs::path file_;
};

namespace {

// Undoes SettingsFiles::MoveAside: the fresh store made in its place goes, the damaged file
// and its companions return to their names.
void PutBackMovedStore(const fs::path& file, const fs::path& movedTo) {
    std::error_code error;
    // The fresh store's companions must go as well: a -wal file left behind would sit beside the
    // damaged database as if it were its own.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(fs::path(file.string() + suffix), error);
    fs::rename(movedTo, file, error);
    // Returning here leaves the moved file's companions where they are, so the damaged store stays
    // together under one name.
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

namespace {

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

}  // namespace

PlaySession::PlaySession(PlayOptions options) : PlaySession(std::move(options), Environment()) {}

// The options are taken by value because Start changes its copy: seed, bot and levels may come
// from the script.
PlaySession::PlaySession(PlayOptions options, Environment environment)
    : options_(std::move(options)), environment_(std::move(environment)) {}

PlaySession::~PlaySession() {
    // The bot goes before the events that point at it.
    if (events_)
        events_->bot = nullptr;
    bot_.reset();
}

// Gives 0 before the engine is built and after a refused start has dropped it.
double PlaySession::GameSeconds() const {
    return engine_ ? engine_->GetRuntime().GetClock().Time() : 0.0;
}

int PlaySession::FailedStatus() const {
    return kTraceFailed;
}

// Needs a built engine, which is asked for the moved store's path before it is destroyed.
int PlaySession::Refuse(const std::string& message) {
    // A refused start: the engine (and its store connection) goes first, then what it created;
    // a damaged store that opening moved aside goes back, as it was.
    const fs::path movedAside = engine_->StoreMovedAsideTo();
    engine_.reset();
    createdStore_->Remove();
    if (!movedAside.empty())
        PutBackMovedStore(storeFile_, movedAside);
    return Fail(message);
}

// For refusals while the batch is open. The log hook and the observers go first, so that nothing
// done while backing out reaches the trace, and EndBatch(false) then gives up the writes held
// since BeginBatch.
int PlaySession::RefuseStarted(const std::string& message) {
    traceLog_.reset();
    engine_->Store().SetWriteObserver({});
    engine_->Haptics().SetObserver({});
    engine_->Store().EndBatch(false);
    return Refuse(message);
}

// Clears the observers so that later store writes and haptics add no lines to a broken trace. The
// engine and the store stay as they are, which keeps what the run has saved.
int PlaySession::TraceFailed() {
    engine_->Store().SetWriteObserver({});
    engine_->Haptics().SetObserver({});
    std::fprintf(stderr, "%s: the trace could not be written (%s); the run stopped\n",
                 options_.trace.c_str(), trace_->Error().c_str());
    return kTraceFailed;
}

// Returns 0 or kBrokenInput. How to refuse depends on how far the start has come: Fail before the
// engine exists, Refuse once it does, RefuseStarted while the batch is open. A new check must use
// the one that fits its place.
int PlaySession::Start() {
    // Everything is checked before the store is touched, and the start's own writes are held
    // until every level the scene may play has loaded.
    if (const std::string problem = CheckSeconds(options_.seconds); !problem.empty())
        return Fail(problem);
    if (!options_.script.empty()) {
        auto loaded = RunScript::Load(options_.script, RunLimits::kFrameSeconds,
                                      environment_.screenWidth, environment_.screenHeight);
        if (auto* error = std::get_if<std::string>(&loaded))
            return Fail(*error);
        script_ = std::move(std::get<RunScript>(loaded));
    }
    // The command line first, then what a (recorded) script says, then the default.
    if (!options_.seedGiven && script_.seed)
        options_.seed = *script_.seed;
    // Either side can turn the bot on; no option turns off a bot that the script asks for.
    options_.bot = options_.bot || script_.bot;
    const std::string timeOfDay =
        !options_.timeOfDayGiven && script_.timeOfDay ? *script_.timeOfDay : options_.timeOfDay;
    const std::string locale =
        !options_.localeGiven && script_.locale ? *script_.locale : options_.locale;
    const std::optional<std::int32_t> startTime = platform::TimeOfDay::Parse(timeOfDay);
    if (!startTime) {
        // At most 40 characters are quoted, which keeps the message short whatever was typed.
        return Fail(fmt::format("--time-of-day: expected HH:MM:SS on a 24-hour clock, got \"{}\"",
                                timeOfDay.substr(0, 40)));
    }
    if (const std::string problem = platform::DeviceLocale::Adopt(locale); !problem.empty())
        return Fail("--locale: " + problem);
    screenWidth_ = script_.screenGiven ? script_.screenWidth : environment_.screenWidth;
    screenHeight_ = script_.screenGiven ? script_.screenHeight : environment_.screenHeight;
    // While this is false, Frame leaves the camera's screen size alone.
    screenSet_ =
        script_.screenGiven || screenWidth_ != kScreenWidth || screenHeight_ != kScreenHeight;
    if (options_.secondsGiven || !script_.frames) {
        // A window run without --seconds lasts until the window closes.
        frameLimit_ =
            options_.window && !options_.secondsGiven
                ? 0
                : static_cast<long>(std::ceil(options_.seconds / RunLimits::kFrameSeconds - 1e-9));
        if (options_.window && options_.secondsGiven && options_.seconds == 0.0)
            frameLimit_ = 0;
    } else {
        // The script's length is already in frames and is used only when --seconds was not typed.
        frameLimit_ = *script_.frames;
    }

    const bool inMemoryStore = options_.store == ":memory:";
    // The empty path stands for the in-memory store and turns off the file checks below as well as
    // the clean-up in CreatedStoreFile.
    storeFile_ = inMemoryStore            ? fs::path()
                 : options_.store.empty() ? platform::SettingsFiles::DefaultPath()
                                          : fs::path(options_.store);
    // The recovery that moves a damaged store aside is for databases and the user's own store;
    // a path given by hand that names some other file is more likely a slip.
    if (!options_.store.empty() && !inMemoryStore &&
        !platform::SettingsFiles::MayBeStore(storeFile_)) {
        return Fail(fmt::format(
            "--store {}: the file exists and is not a settings store (no SQLite database); it was "
            "left alone",
            options_.store));
    }
    const bool traceToFile = !options_.trace.empty() && options_.trace != "-";
    // Files the trace must not overwrite; the scene's and the levels' files join once known.
    if (!storeFile_.empty()) {
        // The -wal file can hold committed data that is not yet in the database, so overwriting a
        // companion harms the store too.
        for (const char* suffix : {"", "-wal", "-shm"})
            inputs_.emplace_back(storeFile_.string() + suffix);
    }
    if (!options_.script.empty())
        inputs_.emplace_back(options_.script);
    auto traceOverwrites = [&](const fs::path& input) {
        return fmt::format(
            "--trace {}: names an input of the run ({}); the trace would "
            "overwrite it",
            options_.trace, input.string());
    };
    if (traceToFile) {
        // This first test runs before the engine opens the store. It is repeated further down,
        // when the scene's and the levels' files have joined inputs_.
        if (const fs::path input = InputNamedBy(options_.trace, inputs_); !input.empty())
            return Fail(traceOverwrites(input));
    }
    if (!options_.record.empty()) {
        if (const fs::path input = InputNamedBy(options_.record, inputs_); !input.empty()) {
            return Fail(
                fmt::format("--record {}: names an input of the run ({}); the recording "
                            "would overwrite it",
                            options_.record, input.string()));
        }
        // SameFile also catches two spellings of one path and links to the same file.
        if (traceToFile && SameFile(options_.record, options_.trace))
            return Fail(fmt::format("--record {}: is also the --trace file", options_.record));
    }

    // The ad network's clock is the game's: the frames move it one frame length at a time.
    auto adSettings = std::make_shared<platform::LocalAdNetworkSettings>(script_.ads);
    adSettings->manualTime = true;
    adSettings->fillSeed = options_.seed;
    if (environment_.userClosesAds)
        adSettings->userClosesAfterShow = true;

    // This has to come before the engine: opening the store creates the file, and from then on it
    // could not be told from one that was there already.
    createdStore_ = std::make_unique<CreatedStoreFile>(storeFile_);
    {
        platform::EngineOptions engineOptions;
        engineOptions.runtime.headlessFrameSeconds = RunLimits::kFrameSeconds;
        engineOptions.seed = options_.seed;
        engineOptions.assetsFolder = options_.assets;
        engineOptions.storePath = options_.store;
        engineOptions.timeOfDayStart = *startTime;
        engineOptions.adNetwork = adSettings;
        engineOptions.workerThreads = options_.workerThreads;
        engine_ = std::make_unique<platform::Engine>(engineOptions);
    }
    RegisterGameComponents(engine_->Registry());  // the engine registered its own types
    if (!engine_->StoreWarning().empty())
        platform::Log::Warning("{}", engine_->StoreWarning());
    // A fixed number of frames, 1 unless the script says otherwise, keeps the frame in which a
    // load arrives independent of the worker thread's speed.
    engine_->Assets().SetHandoverFrames(script_.loadFrames.value_or(1));

    sceneAsset_ = engine_->Assets().LoadBlocking(options_.scene);
    if (!sceneAsset_)
        return Refuse(sceneAsset_.ErrorText());
    if (const platform::AssetPath sceneFile =
            platform::AssetPath::Resolve(engine_->Assets().Folder(), options_.scene);
        sceneFile.Ok()) {
        inputs_.push_back(sceneFile.file);
    }
    levelOverride_ = std::make_unique<LevelListOverride>();
    // Levels typed on the command line replace the script's list as a whole; the two are not
    // joined.
    if (options_.levels.empty())
        options_.levels = script_.levels;
    for (const std::string& level : options_.levels) {
        const std::string path = AssetRelative(engine_->Assets().Folder(), level);
        const platform::AssetResult loaded = engine_->Assets().LoadBlocking(path);
        if (!loaded)
            return Refuse(loaded.ErrorText());
        levelOverride_->levelPaths.push_back(path);
    }
    // This must precede Instantiate, so that the override is in place when the scene's level
    // controller starts. With no levels named nothing is provided, and the scene's own lists
    // stand.
    if (!levelOverride_->levelPaths.empty())
        engine_->GetScene().Services().Provide(levelOverride_.get());

    platform::SettingsStore& store = engine_->Store();
    // From here to EndBatch the script's store values and the writes of the scene's start are only
    // held, so a refusal can still drop them.
    if (!store.BeginBatch())
        return Refuse("the store cannot be written: " + store.LastError());
    const platform::Clock& clock = engine_->GetRuntime().GetClock();
    // The writer starts without a file and holds its lines until Attach. The trace file is opened
    // only after the checks, because opening it empties it and a refused run must not do that.
    trace_ = std::make_unique<TraceWriter>(nullptr, [&clock] { return clock.Time(); });
    trace_->Hold();
    events_ = std::make_unique<BotWatchedEvents>(*trace_);
    engine_->GetScene().Services().Provide<GameEvents>(events_.get());
    // Log records join the trace from here; it goes before the engine on every way out.
    traceLog_ = std::make_unique<TraceLog>(*trace_, engine_->GetRuntime().MainQueue());
    // Put in place before the scene is instanced, like events_, so that what the scene reports as
    // it starts is traced too.
    analytics_ = std::make_unique<TracingAnalytics>(engine_->GetAnalytics(), *trace_);
    engine_->GetScene().Services().Provide<platform::Analytics>(analytics_.get());
    // These go in before the write observer is set, so they make no "store" lines in the trace,
    // and before the recorder copies the entries, so a recording contains them.
    for (const auto& [key, value] : script_.store) {
        if (const int* number = std::get_if<int>(&value)) {
            store.SetInt(key, *number);
        } else {
            store.SetString(key, std::get<std::string>(value));
        }
    }
    if (!options_.record.empty()) {
        // The recording takes the settled values, not the typed options, and a copy of the store's
        // entries. Replaying it then depends neither on the defaults nor on the store of whoever
        // plays it.
        RunRecorder::Start start;
        start.seed = options_.seed;
        start.timeOfDay = RunRecorder::ClockText(*startTime);
        start.locale = platform::DeviceLocale::NumericName();
        start.screenWidth = screenWidth_;
        start.screenHeight = screenHeight_;
        start.loadFrames = script_.loadFrames.value_or(1);
        start.ads = *adSettings;
        for (const platform::SettingsStore::Entry& entry : store.Entries())
            start.store.push_back(entry);
        start.levels = options_.levels;
        start.bot = options_.bot;
        recorder_ = std::make_unique<RunRecorder>(options_.record, std::move(start));
    }
    TraceWriter& trace = *trace_;
    store.SetWriteObserver(
        [&trace](const std::string& key, const std::string& text, bool isInteger) {
            // The observer gets each value as text. Integers are turned back into numbers, so the
            // trace shows 5 and not "5".
            nlohmann::ordered_json value = text;
            if (isInteger)
                value = std::stoll(text);
            trace.Write("store", {{"key", key}, {"value", value}});
        });
    engine_->Haptics().SetObserver([&trace](platform::HapticType type) {
        trace.Write("haptic", {{"type", HapticName(type)}});
    });

    sceneRoot_ = &engine_->GetScene().Instantiate(*sceneAsset_.prefab);
    // Instantiate returns the root object, so data errors met on the way are asked of events_
    // instead.
    if (!events_->FirstDataError().empty())
        return RefuseStarted(events_->FirstDataError());
    const LevelFilesCheck levels = LevelFilesCheck::Run(engine_->Assets());
    if (!levels.problems.empty()) {
        std::string message;
        for (const std::string& problem : levels.problems)
            message += (message.empty() ? "" : "\n") + problem;
        return RefuseStarted(message);
    }

    std::FILE* traceFile = nullptr;
    if (options_.trace == "-") {
        // Standard output is not handed to ownedTrace_, so Finish does not close it.
        traceFile = stdout;
    } else if (traceToFile) {
        inputs_.insert(inputs_.end(), levels.files.begin(), levels.files.end());
        for (const std::string& level : levelOverride_->levelPaths) {
            if (const platform::AssetPath file =
                    platform::AssetPath::Resolve(engine_->Assets().Folder(), level);
                file.Ok()) {
                inputs_.push_back(file.file);
            }
        }
        if (const fs::path input = InputNamedBy(options_.trace, inputs_); !input.empty())
            return RefuseStarted(traceOverwrites(input));
        // Prefabs and other assets the game loads as it goes are inputs too.
        if (ExistingFileInside(options_.trace, engine_->Assets().Folder())) {
            return RefuseStarted(fmt::format(
                "--trace {}: names a file in the assets folder {}; the trace would overwrite it",
                options_.trace, engine_->Assets().Folder().string()));
        }
        // Mode "w" empties an existing file at once, which is why every test of the trace path
        // comes before this line.
        ownedTrace_.reset(std::fopen(options_.trace.c_str(), "w"));
        if (!ownedTrace_) {
            return RefuseStarted(fmt::format("{}: cannot write the trace file: {}", options_.trace,
                                             std::strerror(errno)));
        }
        traceFile = ownedTrace_.get();
    }
    if (recorder_ && ExistingFileInside(options_.record, engine_->Assets().Folder())) {
        return RefuseStarted(fmt::format(
            "--record {}: names a file in the assets folder {}; the recording would overwrite it",
            options_.record, engine_->Assets().Folder().string()));
    }
    // A recording that cannot be written is known before anything is played.
    if (recorder_) {
        // Writes the recording for zero frames as a trial; Finish writes it again with the real
        // frame count.
        if (const std::string problem = recorder_->Finish(0); !problem.empty())
            return RefuseStarted(problem);
    }
    // The last step that can fail. Since the held writes are committed only here, none of the
    // refusals above has changed the stored values.
    if (!store.EndBatch(true)) {
        // The batch has already been ended, so the hooks are cleared by hand; RefuseStarted would
        // end it a second time.
        traceLog_.reset();
        store.SetWriteObserver({});
        engine_->Haptics().SetObserver({});
        return Refuse("the store cannot be written: " + store.LastError());
    }
    // The lines held since the start can go out now. traceFile is null when no --trace was given.
    trace_->Attach(traceFile);

    ads_ = engine_->GetScene().Services().Find<platform::LocalAdNetwork>();
    if (options_.profile)
        profile_ = std::make_unique<ProfileTrace>(*trace_, engine_->GetRuntime());
    if (options_.bot)
        bot_ = std::make_unique<AutoplayBot>(engine_->GetScene(), engine_->Script(), store,
                                             options_.seed);
    events_->bot = bot_.get();
    started_ = true;
    return 0;
}

// started_ stays false after a refused start, so no frame is wanted then. frame_ counts the frames
// begun: with a limit of 3, the third Frame raises it to 3 and the loop ends.
bool PlaySession::WantsFrame() const {
    return started_ && (frameLimit_ == 0 || frame_ < frameLimit_);
}

// Script steps and live steps both pass through here, so a recording holds them in the order in
// which they were applied.
void PlaySession::Apply(const RunScript::Step& step) {
    using Kind = RunScript::Step::Kind;
    platform::ScriptedInput& input = engine_->Script();
    switch (step.kind) {
        case Kind::Joystick:
            input.SetJoystick(step.x, step.y);
            break;
        case Kind::Down:
            input.Down(step.x, step.y, step.finger);
            break;
        case Kind::Move:
            input.Move(step.x, step.y, step.finger);
            break;
        case Kind::MoveTo:
            input.MoveTo(step.x, step.y, step.finger);
            break;
        case Kind::Up:
            input.Up(step.finger);
            break;
        case Kind::Click:
            // Each path stored here pairs with the one Click call that follows, even if the object
            // is not found. WriteClicks relies on the two lists having the same order.
            clickPaths_.push_back(step.path);
            Click(step.path, *sceneRoot_, input);
            break;
        case Kind::CloseAd:
            if (ads_ != nullptr)
                ads_->CloseShownAds();
            break;
        case Kind::Screen:
            screenWidth_ = step.x;
            screenHeight_ = step.y;
            screenSet_ = true;
            break;
    }
    // frame_ has already been raised for the frame about to run, so a replay gets the step back
    // from StepsAt for that same frame.
    if (recorder_)
        recorder_->Add(frame_, step);
}

PlaySession::FrameResult PlaySession::Frame(std::span<const RunScript::Step> live) {
    // Raised before anything else, so frames count from 1 and StepsAt(1) belongs to the first one.
    ++frame_;
    const platform::Clock& clock = engine_->GetRuntime().GetClock();
    if (bot_) {
        // The bot's clicks get empty slots, placed before this frame's script clicks because the
        // bot queues first. If it queues two and the script clicks "ShopBtn", clickPaths_ grows by
        // "", "", "ShopBtn".
        const std::size_t queued = bot_->ClicksQueued();
        bot_->BeforeFrame(clock.Time());
        // The bot's clicks are traced by the path of the button found.
        clickPaths_.resize(clickPaths_.size() + (bot_->ClicksQueued() - queued));
    }
    for (const RunScript::Step& step : script_.StepsAt(frame_))
        Apply(step);
    for (const RunScript::Step& step : live)
        Apply(step);
    // Comes after the steps, so a Screen step counts for the frame it is given for. The main
    // camera is looked up anew each frame, and without one nothing is set.
    if (screenSet_) {
        if (platform::Camera* camera = platform::Camera::Main(engine_->GetScene())) {
            camera->SetScreenSize(static_cast<int>(screenWidth_), static_cast<int>(screenHeight_));
        }
    }
    // The network raises on its own thread everything due by this frame's time before the
    // frame starts, and the frame drains what its handlers handed over: the same inputs
    // always hand the same events over in the same frame.
    if (ads_ != nullptr) {
        // The clock still shows the previous frame, so one frame length is added to get the time
        // this frame will have. Only the part not yet passed on is advanced: with 20 ms frames, a
        // clock at 40 ms and adsTimeNs_ at 40 ms, the target is 60 ms and the network moves by 20
        // ms.
        const std::int64_t frameTimeNs =
            clock.TimeNanoseconds() + platform::Clock::FromSeconds(RunLimits::kFrameSeconds);
        ads_->AdvanceTime(frameTimeNs - adsTimeNs_);
        adsTimeNs_ = frameTimeNs;
    }
    engine_->StepFrame();
    if (profile_)
        profile_->AfterFrame();
    // Follows the step because the lines tell how each click was handled.
    WriteClicks();
    platform::ScriptedInput& input = engine_->Script();
    // problemsSeen_ keeps its place between frames, so each problem is logged once. The warnings
    // come before the flush so that their trace lines can go out with this frame.
    for (; problemsSeen_ < input.Problems().size(); ++problemsSeen_)
        platform::Log::Warning("script: {}", input.Problems()[problemsSeen_]);
    // Flushing in every frame stops the run soon after the output fails. The recorder and the bot
    // are not told of the frame in that case.
    if (!trace_->Flush()) {
        TraceFailed();
        return FrameResult::kTraceFailed;
    }
    if (recorder_)
        recorder_->AfterFrame(frame_);
    if (bot_) {
        bot_->AfterFrame(clock.Time());
        if (options_.stopAfterFirstRun && bot_->FirstRunDone())
            return FrameResult::kStop;
    }
    return FrameResult::kGoOn;
}

// Writes the clicks added since the last call and pairs them with clickPaths_ by index. A script's
// click is named as the script wrote it; an empty or absent entry falls back to the target
// recorded with the click.
void PlaySession::WriteClicks() {
    const platform::ScriptedInput& input = engine_->Script();
    for (; clicksSeen_ < input.Clicks().size(); ++clicksSeen_) {
        const auto& click = input.Clicks()[clicksSeen_];
        const std::string& button =
            clicksSeen_ < clickPaths_.size() && !clickPaths_[clicksSeen_].empty()
                ? clickPaths_[clicksSeen_]
                : click.target;
        trace_->Write("click", {{"button", button},
                                {"handled", click.result.Handled()},
                                {"result", click.result.Reason()}});
    }
}

int PlaySession::Finish() {
    if (bot_ && options_.botRuns != nullptr)
        *options_.botRuns = bot_->Runs();
    if (options_.worldHash || options_.worldHashOut != nullptr) {
        // The hash is worked out when either the caller or the trace wants it, but only
        // --world-hash writes the line.
        const std::uint64_t hash = WorldHash(*engine_);
        if (options_.worldHashOut != nullptr)
            *options_.worldHashOut = hash;
        if (options_.worldHash)
            trace_->Write("world", {{"hash", fmt::format("{:016x}", hash)}});
    }
    platform::SettingsStore& store = engine_->Store();
    trace_->Write("summary", RunSummary(store));
    // The observers hold a plain reference to the trace. Clearing them before it is closed keeps
    // later writes by the engine away from it.
    store.SetWriteObserver({});
    engine_->Haptics().SetObserver({});
    int status = 0;
    if (recorder_) {
        // A failed recording does not end the method: the trace is still flushed and closed, and
        // status carries the failure to the last line.
        if (const std::string problem = recorder_->Finish(frame_); !problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            status = kTraceFailed;
        }
    }
    if (!trace_->Flush())
        return TraceFailed();
    // release() gives up ownership first, so the file is not closed a second time. The result of
    // fclose matters because buffered output may fail only as it is written out here.
    if (ownedTrace_ && std::fclose(ownedTrace_.release()) != 0) {
        std::fprintf(stderr, "%s: the trace could not be written (%s)\n", options_.trace.c_str(),
                     std::strerror(errno));
        return kTraceFailed;
    }
    return status;
}
