/*
 * Measures the game's speed on this machine and collects each figure as a table row beside its
 * goal. The helpers at the top turn clock readings into microseconds and reduce lists of them; the
 * measuring functions each build their own game or tween engine, so none of them inherits state
 * from another. A measurement that fails returns an empty optional, and RunBench then stops with a
 * message on standard error. Rows are held back until the last figure is in, so the table is
 * printed whole or not at all. A missed goal shows in its row but does not change the exit code.
 */
#include "app/runner/BenchCommand.h"

#include <fmt/core.h>
#include <sys/resource.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/runner/PlayCommand.h"
#include "app/runner/SteeredGame.h"
#include "flow/LevelControllerScript.h"
#include "flow/SavedKeys.h"
#include "platform/assets/AssetLoader.h"
#include "platform/engine/Engine.h"
#include "platform/loop/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenEngine.h"
#include "player/PlayerController.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kUsageError = 2;

// The steady clock does not jump when the system time is set, so the difference cannot come out
// negative. Callers that want seconds divide by 1e6, and those that want nanoseconds multiply by
// 1e3.
double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Takes its list by value because sorting reorders it. With an even count it returns the upper of
// the two middle values: for 1, 2, 3, 4 the index is 4 / 2 = 2, which gives 3.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Max(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

double Mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values)
        sum += v;
    // An empty list gives 0 instead of a division by zero.
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

double PeakMemoryMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, so one division by 1024 gives megabytes. It is a
    // high-water mark for the whole process and does not fall when memory is freed.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One frame of the steered game; returns its wall-clock microseconds.
double TimedFrame(SteeredGame& game) {
    const Clock::time_point start = Clock::now();
    game.Frame();
    return MicrosecondsSince(start);
}

// World positions of every active object of the scene.
std::vector<platform::Vec3> ActivePositions(const platform::Scene& scene) {
    std::vector<platform::Vec3> positions;
    // A std::function rather than a plain auto lambda, because the lambda has to call itself by
    // name to go down the tree.
    std::function<void(const platform::Transform&)> visit = [&](const platform::Transform& t) {
        // Returning here skips the children too, since nothing below an inactive object is active
        // in the hierarchy.
        if (!t.Owner().ActiveInHierarchy())
            return;
        positions.push_back(t.Position());
        for (const platform::Transform* child : t.Children())
            visit(*child);
    };
    for (const platform::Transform* root : scene.Roots())
        visit(*root);
    return positions;
}

// Game seconds per wall second of `runner play` on one level, with a finger steering.
std::optional<double> RunLevel(const BenchOptions& options, const std::string& level) {
    // The process id in the name keeps two benches running at once from overwriting each other's
    // script.
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / fmt::format("runner-bench-{}.json", getpid());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before RunPlay opens it. The joystick is pushed and released to start the run; the three
    // drags of -150, 300 and -150 then add up to zero, so the finger's sideways travel cancels
    // out.
    std::ofstream(script) << R"({"actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
        {"at": 2.0, "drag": [-150, 0], "over": 0.5, "x": 540, "y": 1500},
        {"at": 6.0, "drag": [300, 0], "over": 1.0, "x": 540, "y": 1500},
        {"at": 12.0, "drag": [-150, 0], "over": 0.5, "x": 540, "y": 1500}]})";
    PlayOptions play;
    play.assets = options.assets;
    play.store = ":memory:";
    play.script = script.string();
    play.seconds = options.seconds;
    play.levels = {level};
    // The clock covers the whole RunPlay call, so setting up the game and loading the level count
    // against the speed, not just the frames.
    const Clock::time_point start = Clock::now();
    const int status = RunPlay(play);
    const double wallSeconds = MicrosecondsSince(start) / 1e6;
    // Removed before the status is looked at, so that a failed run does not leave its script
    // behind.
    std::filesystem::remove(script);
    if (status != 0)
        return std::nullopt;
    // For example, 60 game seconds played in 0.01 wall seconds give 6000x.
    return options.seconds / wallSeconds;
}

// What MeasureFrames found for one level, times in microseconds. The flat loop is the yardstick:
// RunBench divides the whole frame and the logic by it, which makes the ratio less dependent on
// the machine than the times themselves.
struct FrameCost {
    std::size_t objects = 0;
    double frameUs = 0.0;  // mean wall-clock time of a whole frame
    double longestUs = 0.0;
    double logicUs = 0.0;  // mean of the frame's ticks, late ticks, tweens and routines
    double flatUs = 0.0;   // the flat loop's distance checks over the same objects
};

// Plays one level, timing each frame from outside and reading the engine's own profile for the
// logic part. When the game cannot be set up it fills in the error and returns nothing.
std::optional<FrameCost> MeasureFrames(const BenchOptions& options, const std::string& level,
                                       std::string& error) {
    SteeredGame game(options.assets, {level});
    if (!game.Error().empty()) {
        error = game.Error();
        return std::nullopt;
    }
    platform::Runtime& runtime = game.GetEngine().GetRuntime();
    runtime.SetProfiling(true);
    // Sixty frames go by unmeasured, so that the work of the level's first frames does not weigh
    // on the mean or the longest frame.
    for (int i = 0; i < 60; ++i)
        game.Frame();
    std::vector<double> frames;
    std::vector<double> logic;
    for (int i = 0; i < options.frames; ++i) {
        frames.push_back(TimedFrame(game));
        // The profile describes the latest frame only, so it has to be read before the next one
        // runs. That keeps the two lists in step, entry for entry.
        const platform::FrameProfile& profile = runtime.LastProfile();
        // The three parts are in nanoseconds; dividing their sum by 1e3 brings it to the
        // microseconds used for the whole frame.
        logic.push_back(static_cast<double>(profile.ticksNs + profile.lateTicksNs +
                                            profile.tweensAndRoutinesNs) /
                        1e3);
    }
    FrameCost cost;
    cost.objects = game.GetEngine().GetScene().ObjectCount();
    cost.frameUs = Mean(frames);
    cost.longestUs = Max(frames);
    cost.logicUs = Mean(logic);

    // Every active object's straight-line distance to the character against a radius, over a
    // plain array, once a frame.
    const std::vector<platform::Vec3> positions = ActivePositions(game.GetEngine().GetScene());
    std::vector<unsigned char> shown(positions.size(), 0);
    const platform::Vec3 player = PlayerController::Instance()->GetTransform().Position();
    const Clock::time_point start = Clock::now();
    int near = 0;
    for (int frame = 0; frame < options.frames; ++frame) {
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const bool within = platform::Distance(player, positions[i]) < 48.0f;
            near += within ? 1 : 0;
            shown[i] = within ? 1 : 0;
        }
        // Emits no instruction, but tells the compiler that the array and the count are used and
        // that memory may have changed. Without it the optimizer could drop the loop's results, or
        // do the work once for all the frames, and the yardstick would be far too small.
        asm volatile("" : : "r"(shown.data()), "r"(near) : "memory");
    }
    // The total is shared out over the frames: 12000 us for 1200 frames is 10 us a frame,
    // comparable with the mean frame time above.
    cost.flatUs = MicrosecondsSince(start) / options.frames;
    return cost;
}

// Worst cases over all the changes, not means. The two maxima are kept separately, so they may
// come from different changes.
struct LevelChange {
    double loadUs = 0.0;       // the longest LoadLevel call
    double withFrameUs = 0.0;  // the longest LoadLevel call and the frame after it
    // Counts only changes confirmed to have used the preloaded asset.
    int changes = 0;
};

// Continue to the next level from its preloaded asset, several times over.
std::optional<LevelChange> MeasureLevelChange(const BenchOptions& options,
                                              const std::vector<std::string>& levels,
                                              std::string& error) {
    SteeredGame game(options.assets, levels);
    if (!game.Error().empty()) {
        error = game.Error();
        return std::nullopt;
    }
    LevelChange change;
    // Empty at first, so with several levels too the first wait ends as soon as any path is there.
    std::string previousPreload;  // what the preload before the last change left
    for (int level = 1; level <= 6; ++level) {
        LevelControllerScript* controller = LevelControllerScript::Instance();
        // The preload the last change started has completed once its path replaces the one
        // before it; however slow the machine (a sanitizer build, a loaded CI runner), it gets
        // half a minute. (With a single level in turn the path stays the same: the first
        // preload is waited for, and later ones get the frames below.)
        const bool alternating = levels.size() > 1;
        // The limit of 30e6 us is half a minute. Running out of time is not reported here; the
        // check after the change catches a preload that never arrived.
        const Clock::time_point waitStart = Clock::now();
        while (MicrosecondsSince(waitStart) < 30e6 &&
               (alternating ? controller->PreloadedPath() == previousPreload
                            : controller->PreloadedPath().empty()))
            game.Frame();
        previousPreload = controller->PreloadedPath();
        for (int i = 0; i < 30; ++i)
            game.Frame();
        // Kept before LoadLevel runs, because the controller's own member may be replaced by the
        // next preload. The comparison below needs the asset that was ready at this moment.
        const platform::PrefabPtr preloaded = controller->preloadedLevel;
        // The clock starts before the level number is saved, so the store write is part of the
        // cost of the change.
        const Clock::time_point start = Clock::now();
        SavedKeys::Write(game.GetEngine().Store(), SavedKeys::CurrentLevel, level);
        controller->LoadLevel(level);
        const double loadUs = MicrosecondsSince(start);
        game.Frame();
        // Uses the same start as the load time, so it includes the load and is never the smaller
        // of the two.
        const double withFrameUs = MicrosecondsSince(start);
        // Without this check a change that loaded its level some other way would be timed and
        // reported as if it had used the preload.
        if (!preloaded || controller->lastLevelAsset != preloaded) {
            error = "the level change did not take the preloaded asset";
            return std::nullopt;
        }
        change.loadUs = std::max(change.loadUs, loadUs);
        change.withFrameUs = std::max(change.withFrameUs, withFrameUs);
        ++change.changes;
    }
    return change;
}

// MeasureLoadStall's result. RunBench takes the longest frame minus the steady one as the stall,
// so both have to come from the same game on the same level.
struct LoadStall {
    double steadyUs = 0.0;   // median frame with no load
    double longestUs = 0.0;  // longest frame while a background load ran or was handed over
    int loads = 0;
    int framesDuringLoads = 0;
};

// Compares ordinary frames with the frames that pass while the same level is loaded in the
// background five times. An unfinished load, or one that yields no prefab, ends the measurement
// with an error.
std::optional<LoadStall> MeasureLoadStall(const BenchOptions& options, const std::string& level,
                                          std::string& error) {
    SteeredGame game(options.assets, {level});
    if (!game.Error().empty()) {
        error = game.Error();
        return std::nullopt;
    }
    platform::Engine& engine = game.GetEngine();
    engine.Assets().SetHandoverFrames(0);  // handed over when the worker is done, as on a phone
    LoadStall stall;
    std::vector<double> steady;
    // These frames run before the first load is requested. Their median is used so that a few slow
    // frames do not raise the baseline and hide part of a stall.
    for (int i = 0; i < 120; ++i)
        steady.push_back(TimedFrame(game));
    stall.steadyUs = Median(steady);
    for (int load = 0; load < 5; ++load) {
        engine.Assets().ClearCache();  // parsed afresh, not taken from the cache
        const platform::AssetRequest request =
            engine.Assets().LoadAsync(level, engine.GetRuntime().MainQueue());
        // However slow the machine (a sanitizer build), the load gets half a minute.
        const Clock::time_point loadStart = Clock::now();
        // The request is tested before each frame, so the frame during which it completes is still
        // timed. That matters because the handover happens on the main thread.
        while (!request.IsDone() && MicrosecondsSince(loadStart) < 30e6) {
            stall.longestUs = std::max(stall.longestUs, TimedFrame(game));
            ++stall.framesDuringLoads;
        }
        if (!request.IsDone() || !request.Prefab()) {
            error = "the background load did not complete";
            return std::nullopt;
        }
        ++stall.loads;
        // These frames are not timed; they keep the aftermath of one load apart from the next.
        for (int i = 0; i < 10; ++i)
            game.Frame();
    }
    return stall;
}

// Both nanosecond figures are the cost of one Advance divided by the number of standalone moves,
// or of sequences, not by the number of tweens created.
struct TweenFigures {
    double creationsPerSecond = 0.0;
    double singleNs = 0.0;
    double sequenceNs = 0.0;
};

// Times creation with short tweens that finish at once, then updating with tweens so long that
// none finishes while measured. Each part has its own scene and engine, so leftovers of one cannot
// slow down another.
TweenFigures MeasureTweens() {
    constexpr int kMade = 1'000;
    constexpr int kRunning = 10'000;
    constexpr int kRounds = 200;
    // One frame at 60 frames a second, in nanoseconds.
    constexpr std::int64_t kFrameNs = 16'666'667;
    TweenFigures figures;
    // Spreads the targets so that neighbouring objects get different ones; index 20 gives (20 % 7,
    // 1, 20 % 13) = (6, 1, 7).
    auto target = [](std::size_t i) {
        return platform::Vec3{static_cast<float>(i % 7), 1.0f, static_cast<float>(i % 13)};
    };
    {
        platform::Scene scene;
        platform::TweenEngine tweens(scene);
        tweens.Init({.tweenCapacity = kMade});
        std::vector<platform::GameObject*> objects;
        for (int i = 0; i < kMade; ++i)
            objects.push_back(&scene.CreateObject("tweened"));
        // One cycle starts a move on every object and finishes them all: 5 ms is shorter than the
        // 16.7 ms frame. That is why a capacity of kMade is enough however many cycles run.
        auto cycle = [&] {
            for (std::size_t i = 0; i < objects.size(); ++i)
                tweens.LocalMove(*objects[i], target(i), 0.005);
            tweens.Advance(kFrameNs);
        };
        // An untimed cycle first, so that first-use costs stay out of the figure.
        cycle();
        const Clock::time_point start = Clock::now();
        for (int round = 0; round < kRounds * 5; ++round)
            cycle();
        // 1000 tweens over 200 * 5 rounds make a million creations; done in 0.2 s they give 5
        // million a second. The time includes advancing and completing them, so the figure
        // understates creation alone.
        figures.creationsPerSecond = kMade * kRounds * 5.0 / (MicrosecondsSince(start) / 1e6);
    }
    for (bool sequenced : {false, true}) {
        platform::Scene scene;
        platform::TweenEngine tweens(scene);
        // A sequence holds two moves, so the sequenced pass needs twice as many tweens as objects.
        // The standalone pass uses half of that.
        tweens.Init({.tweenCapacity = 2 * kRunning, .sequenceCapacity = kRunning});
        for (int i = 0; i < kRunning; ++i) {
            platform::GameObject& object = scene.CreateObject("tweened");
            const auto at = static_cast<std::size_t>(i);
            if (sequenced) {
                // The first move lasts far longer than the whole measurement, so each sequence
                // stays in its first step and the second move only waits its turn.
                tweens.NewSequence()
                    .Append(tweens.LocalMove(object, target(at), 1.0e5))
                    .Append(tweens.LocalMove(object, target(at + 1), 1.0e5));
            } else {
                tweens.LocalMove(object, target(at), 1.0e5);
            }
        }
        // Takes the first update out of the timing, so the windows see tweens that are already
        // under way.
        tweens.Advance(kFrameNs);
        // The median of several short windows: on a shared machine one window now and then
        // loses its core to another process, which would make a single long window swing.
        constexpr int kWindows = 9;
        constexpr int kRoundsPerWindow = kRounds / 5;
        std::vector<double> windowNs;
        for (int window = 0; window < kWindows; ++window) {
            const Clock::time_point start = Clock::now();
            for (int round = 0; round < kRoundsPerWindow; ++round)
                tweens.Advance(kFrameNs);
            // Each window makes 40 rounds over 10,000 objects, or 400,000 updates; a window of
            // 4000 us is therefore 10 ns an update.
            windowNs.push_back(MicrosecondsSince(start) * 1e3 /
                               (kRunning * static_cast<double>(kRoundsPerWindow)));
        }
        // Only the middle element has to be in its place, so a full sort is not needed. With nine
        // windows that is index 4, with four values on each side.
        std::nth_element(windowNs.begin(), windowNs.begin() + kWindows / 2, windowNs.end());
        (sequenced ? figures.sequenceNs : figures.singleNs) = windowNs[kWindows / 2];
    }
    return figures;
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

}  // namespace

// Binds the flags straight to the caller's options, which must therefore outlive the parsing. No
// callback is set: the caller checks the returned subcommand and calls RunBench itself.
CLI::App* AddBenchCommand(CLI::App& app, BenchOptions& options) {
    CLI::App* bench = app.add_subcommand(
        "bench", "Measure the game's speed on this machine and print the summary table");
    bench->add_option("--levels", options.levels,
                      "Levels to play (default: every Levels/*.json but Generated*)");
    bench->add_option("--frame-levels", options.frameLevels,
                      "Levels whose frame cost is measured (default: the largest level and "
                      "Levels/Generated5000.json when the assets folder has it)");
    bench->add_option("--seconds", options.seconds, "Game seconds of each level's run")
        ->check(CLI::Range(1.0, 3600.0));
    // The lower bound also keeps the frame count, a divisor in MeasureFrames, above zero.
    bench->add_option("--frames", options.frames, "Frames measured on each frame-cost level")
        ->check(CLI::Range(10, 100000));
    return bench;
}

// Settles which levels to use, then measures in turn: run speed, frame cost, tweens, level change,
// background load and peak memory.
int RunBench(const BenchOptions& options) {
    std::vector<std::string> levels = options.levels;
    std::string largest;
    if (levels.empty()) {
        // A folder that cannot be read gives an empty iteration instead of an exception, and the
        // check for no levels below reports it.
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::directory_iterator(options.assets / "Levels", ignored)) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 only matches at the start of the name: Generated5000.json is
            // left out, while a name with the word further in is kept.
            if (entry.path().extension() == ".json" && name.rfind("Generated", 0) != 0)
                levels.push_back("Levels/" + name);
        }
        // Directory order is unspecified; sorting keeps the rows, and the choice of the untimed
        // first level, the same from run to run.
        std::sort(levels.begin(), levels.end());
    }
    if (levels.empty()) {
        std::fprintf(stderr, "runner bench: no levels in %s\n",
                     (options.assets / "Levels").string().c_str());
        return kUsageError;
    }
    std::uintmax_t largestSize = 0;
    for (const std::string& level : levels) {
        std::error_code ignored;
        const std::uintmax_t size = std::filesystem::file_size(options.assets / level, ignored);
        // file_size returns -1 cast to its unsigned type on failure, which would otherwise win as
        // the largest size. Of equal sizes the later level wins.
        if (size != static_cast<std::uintmax_t>(-1) && size >= largestSize) {
            largestSize = size;
            largest = level;
        }
    }
    std::vector<std::string> frameLevels = options.frameLevels;
    if (frameLevels.empty()) {
        frameLevels.push_back(largest);
        if (std::filesystem::exists(options.assets / "Levels/Generated5000.json"))
            frameLevels.push_back("Levels/Generated5000.json");
    }

    std::vector<std::string> rows;
    // Stores the row instead of printing it, because a later measurement may still fail. The last
    // two cells may be empty, as they are for peak memory.
    auto row = [&rows](std::string figure, std::string value, std::string goal, std::string met) {
        rows.push_back(fmt::format("| {} | {} | {} | {} |", figure, value, goal, met));
    };

    // One untimed run first, so the first level timed does not also pay what a process pays
    // once (binding the shared libraries' functions on their first calls, first page faults).
    if (!levels.empty() && !RunLevel(options, levels.front())) {
        std::fprintf(stderr, "runner bench: the run of %s failed\n", levels.front().c_str());
        return kUsageError;
    }
    for (const std::string& level : levels) {
        const std::optional<double> speed = RunLevel(options, level);
        if (!speed) {
            std::fprintf(stderr, "runner bench: the run of %s failed\n", level.c_str());
            return kUsageError;
        }
        row(fmt::format("game seconds per wall second, {}", level), fmt::format("{:.0f}x", *speed),
            ">= 5000x", Verdict(*speed >= 5000.0));
    }

    std::string error;
    for (const std::string& level : frameLevels) {
        const std::optional<FrameCost> cost = MeasureFrames(options, level, error);
        if (!cost) {
            std::fprintf(stderr, "runner bench: %s: %s\n", level.c_str(), error.c_str());
            return kUsageError;
        }
        row(fmt::format("frame, {} ({} objects): whole / logic", level, cost->objects),
            fmt::format("{:.1f} us / {:.1f} us (longest {:.0f} us)", cost->frameUs, cost->logicUs,
                        cost->longestUs),
            "< 500 us", Verdict(cost->frameUs < 500.0));
        // Only the whole frame is held to the goal; the logic ratio is there for information. A
        // frame of 250 us against a loop of 100 us is 2.5x and meets it.
        row(fmt::format("frame / flat distance loop ({:.2f} us), {}", cost->flatUs, level),
            fmt::format("{:.1f}x (logic {:.1f}x)", cost->frameUs / cost->flatUs,
                        cost->logicUs / cost->flatUs),
            "<= 3x", Verdict(cost->frameUs <= 3.0 * cost->flatUs));
    }

    const TweenFigures tweens = MeasureTweens();
    row("tween creations per second", fmt::format("{:.1f} M", tweens.creationsPerSecond / 1e6),
        ">= 5 M", Verdict(tweens.creationsPerSecond >= 5e6));
    row("tween update, standalone move", fmt::format("{:.1f} ns", tweens.singleNs), "< 10 ns",
        Verdict(tweens.singleNs < 10.0));
    row("tween update, move in a sequence", fmt::format("{:.1f} ns", tweens.sequenceNs), "< 15 ns",
        Verdict(tweens.sequenceNs < 15.0));

    // The largest level and the first other one, so that changes alternate between two assets and
    // a finished preload shows as a new path. With a single level the list has one entry, which
    // MeasureLevelChange handles separately.
    std::vector<std::string> rotation{largest};
    for (const std::string& level : levels) {
        if (level != largest && rotation.size() < 2)
            rotation.push_back(level);
    }
    const std::optional<LevelChange> change = MeasureLevelChange(options, rotation, error);
    if (!change) {
        std::fprintf(stderr, "runner bench: level change: %s\n", error.c_str());
        return kUsageError;
    }
    row(fmt::format("level change from the preloaded asset (longest of {})", change->changes),
        fmt::format("{:.2f} ms ({:.2f} ms with its frame)", change->loadUs / 1e3,
                    change->withFrameUs / 1e3),
        "< 8 ms", Verdict(change->withFrameUs < 8000.0));

    const std::optional<LoadStall> stall = MeasureLoadStall(options, largest, error);
    if (!stall) {
        std::fprintf(stderr, "runner bench: background load: %s\n", error.c_str());
        return kUsageError;
    }
    // Held at zero, since the frames during the loads can all be faster than the median. A longest
    // frame of 900 us over a steady 300 us counts as 0.6 ms.
    const double stallUs = std::max(0.0, stall->longestUs - stall->steadyUs);
    row(fmt::format("main-thread stall during a background load of {} ({} loads, {} frames)",
                    largest, stall->loads, stall->framesDuringLoads),
        fmt::format("{:.3f} ms (longest frame {:.3f} ms, steady {:.3f} ms)", stallUs / 1e3,
                    stall->longestUs / 1e3, stall->steadyUs / 1e3),
        "< 1 ms", Verdict(stallUs < 1000.0));

    // Read last, so that the peak covers all the measurements before it.
    row("peak memory", fmt::format("{:.0f} MB", PeakMemoryMegabytes()), "", "");

    std::printf("| figure | measured | goal | |\n|---|---|---|---|\n");
    for (const std::string& line : rows)
        std::printf("%s\n", line.c_str());
    return 0;
}
