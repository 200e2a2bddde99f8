#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/compat/Threads.h"

struct BotRun;

namespace CLI {
class App;
}

// `runner play`: runs the main scene with no window, frame by frame at a fixed frame length
// (`--window` plays the same run in a window: app/window/WindowPlay.h).
// A run is a function of its options, the files they name and the starting store: the time of
// day comes from --time-of-day, the culture from --locale, and background loads are handed over
// at a frame fixed by the script (see RunScript.h).
struct PlayOptions {
    std::filesystem::path assets;            // the assets folder
    std::string scene = "Scenes/Main.json";  // inside the assets folder
    std::string store;                       // empty: the user's store; ":memory:" keeps nothing
    std::uint64_t seed = 1;
    std::string script;                  // a run script (see RunScript.h), optional
    double seconds = 30.0;               // game seconds to run, 0 to RunLimits::kMaxRunSeconds
    std::string trace;                   // JSON-lines trace: a file, "-" for standard output
    std::vector<std::string> levels;     // level files to play in place of the scene's lists
    std::string timeOfDay = "12:00:00";  // local time of day at game time 0, HH:MM:SS
    std::string locale = "C";            // the device culture for numbers and times
    bool profile = false;                // a `profile` trace line each second of game time
    bool bot = false;                    // the autoplay bot plays (AutoplayBot.h)
    bool worldHash = false;              // a `world` trace line with the world hash at the end
    // false: background loads and the ad network work on the main thread, as in a build without
    // threads (the trace is the same)
    bool workerThreads = platform::kWorkerThreadsAvailable;
    // The window (WindowPlay.h): real input, drawing and pacing over the same frames.
    bool window = false;
    std::string record;                    // write a replayable run script here (RunRecorder.h)
    std::vector<std::string> screenshots;  // "SECONDS=FILE": a PNG at that game time (window)
    bool unpaced = false;                  // window: frames as fast as the machine allows
    // Whether these were given on the command line: a (recorded) script's own values stand in
    // for those that were not, and a window run without --seconds lasts until it is closed.
    bool secondsGiven = false;
    bool seedGiven = false;
    bool timeOfDayGiven = false;
    bool localeGiven = false;
    // Window only, for tests: called each time round the window's loop before it reads its
    // events, with the frames played so far; it may push SDL events (keys, say) to be read.
    std::function<void(long framesDone)> beforeWindowEvents;
    // For tools that play through this function: stop once the bot's first run is over
    // (AutoplayBot::FirstRunDone), and hand the bot's runs and the world hash back.
    bool stopAfterFirstRun = false;
    std::vector<BotRun>* botRuns = nullptr;
    std::uint64_t* worldHashOut = nullptr;
};

// Adds the subcommand; `options` is filled when it is parsed.
CLI::App* AddPlayCommand(CLI::App& app, PlayOptions& options);

// Returns the exit status:
// - 0 for a run that went through;
// - 2 for bad options or a broken scene, level or script, for a trace path that names one of
//   the run's input files, and for a --store file that is no store: the error goes to standard
//   error and the store file is left byte for byte as it was (every level the scene may play is
//   checked before the start's writes are committed);
// - 3 when the trace could not be written (a full disk, a closed output): the run stops there,
//   and keeps what it saved so far.
int RunPlay(const PlayOptions& options);
