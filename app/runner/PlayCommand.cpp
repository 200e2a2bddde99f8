/*
 * Turns the command line of the play subcommand into a PlayOptions and plays a PlaySession from
 * it. AddPlayCommand binds the options to fields of the caller's struct, which must therefore
 * outlive the parse, and a callback then notes which options were typed. RunPlay refuses options
 * that make no sense without a window, then calls Start, Frame for as long as WantsFrame holds,
 * and Finish, and returns the status of the step that ended the run.
 */
#include "app/runner/PlayCommand.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <system_error>

#include "app/runner/PlaySession.h"
#include "app/runner/RunLimits.h"

CLI::App* AddPlayCommand(CLI::App& app, PlayOptions& options) {
    CLI::App* play = app.add_subcommand(
        "play", "Run the game frame by frame: headless, or in a window with --window");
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
                // from_chars takes no sign or leading blank for an unsigned type and reports
                // overflow as an error. It stops quietly at the first character it cannot use, so
                // "12x" parses as 12 and is refused only because stop is not at the end.
                if (error != std::errc() || stop != end || text.empty()) {
                    throw CLI::ValidationError(
                        "--seed", "expected a whole number from 0 to 18446744073709551615");
                }
                options.seed = seed;
                options.seedGiven = true;
            },
            "Seed of the engine's random generator (default 1)")
        ->type_name("UINT");
    play->add_option("--script", options.script,
                     "Run script (JSON: store values and timed actions)");
    play->add_option(
        "--seconds", options.seconds,
        fmt::format("Game seconds to run, 0 to {} (default 30; in the window 0 or none: until "
                    "it is closed)",
                    RunLimits::kMaxRunSeconds));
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
    // The leading "!" makes the flag store false, so workerThreads keeps the build's default
    // unless --no-threads is typed.
    play->add_flag("!--no-threads", options.workerThreads,
                   "Run background loads and the ad network on the main thread, as a build "
                   "without threads does");
    play->add_flag("--window", options.window,
                   "Play in a window: mouse and touch as fingers, Escape pauses, F12 saves a "
                   "screenshot");
    play->add_option("--record", options.record,
                     "Write what is done in the run as a run script that replays it headless");
    play->add_option("--screenshot", options.screenshots,
                     "SECONDS=FILE: save a PNG of the window at that game time (repeatable)");
    play->add_flag("--unpaced", options.unpaced,
                   "In the window, draw frames as fast as the machine allows (scripted runs)");
    // Which options were given, for the defaults a recorded script and the window bring.
    play->callback([play, &options] {
        // The count tells a typed value from an equal default: "--seconds 30" sets secondsGiven,
        // leaving the option out does not.
        options.secondsGiven = play->count("--seconds") > 0;
        options.timeOfDayGiven = play->count("--time-of-day") > 0;
        options.localeGiven = play->count("--locale") > 0;
    });
    return play;
}

int RunPlay(const PlayOptions& options) {
    // Tested before the session is built, so this refusal opens no store and no trace. With both
    // options given, the message names --unpaced.
    if (!options.window && (!options.screenshots.empty() || options.unpaced)) {
        std::fprintf(stderr, "%s: needs --window (a headless run draws nothing)\n",
                     options.unpaced ? "--unpaced" : "--screenshot");
        return 2;
    }
    PlaySession session(options);
    // A failed Start has printed its reason and cleaned up, so neither Frame nor Finish may follow
    // it.
    if (const int status = session.Start(); status != 0)
        return status;
    while (session.WantsFrame()) {
        const PlaySession::FrameResult result = session.Frame();
        // Finish is left out here, as it would write its summary to a trace that no longer takes
        // any.
        if (result == PlaySession::FrameResult::kTraceFailed)
            return session.FailedStatus();
        // The bot's first run is over; this is a normal end, so Finish still runs.
        if (result == PlaySession::FrameResult::kStop)
            break;
    }
    return session.Finish();
}
