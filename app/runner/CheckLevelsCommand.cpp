/*
 * Validates level files and then has the bot play each valid one with seeds 1 up to the requested
 * number, printing a table and a verdict per level. The command's callback hands the parsed
 * options to RunCheckLevels, which plays through RunPlay and reads the bot's first run from the
 * list it fills. Invalid files are not played, but they do not stop the others. Tables go to the
 * output stream and error messages to the error stream.
 */
#include "app/runner/CheckLevelsCommand.h"

#include <fmt/format.h>
#include <glob.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/runner/AutoplayBot.h"
#include "app/runner/PlayCommand.h"
#include "app/runner/ValidateCommand.h"

namespace runner {

namespace {

namespace fs = std::filesystem;

// At least one level was invalid, did not run or was never won.
constexpr int kFailed = 1;
// Nothing was checked: no file matched, or the number of runs was out of range.
constexpr int kUsageError = 2;

// A name without wildcards matches itself if it exists, so plain paths work too. When nothing
// matches, glob returns non-zero and the list stays empty.
std::vector<std::string> Expand(const std::string& pattern) {
    std::vector<std::string> files;
    glob_t found{};
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
            files.emplace_back(found.gl_pathv[i]);
    }
    globfree(&found);
    // glob orders names by the locale; this sort makes the order the same everywhere.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

void AddCheckLevelsCommand(CLI::App& app, CommandContext& context) {
    // Shared with the callback, which runs after this function has returned and still needs the
    // values the flags were parsed into.
    auto options = std::make_shared<CheckLevelsOptions>();
    CLI::App* command = app.add_subcommand(
        "check-levels", "Check level files, then let the bot play each over several seeds");
    command->add_option("--levels", options->levels,
                        "Level files, a pattern (default Levels/*.json in the assets folder)");
    command->add_option("--runs", options->runs, "Seeds per level (default 5)")
        ->check(CLI::Range(1, CheckLevelsOptions::kMaxRuns));
    command
        ->add_option("--seconds", options->seconds,
                     "Game seconds a run may take before it counts as lost (default 180)")
        ->check(CLI::Range(1.0, 86400.0));
    // The context is held by reference and must outlive the parsing. The result goes into its
    // exitCode because a callback returns nothing.
    command->callback([&context, options] {
        context.exitCode = RunCheckLevels(*context.registry, context.AssetsFolder(), *options,
                                          std::cout, std::cerr);
    });
}

int RunCheckLevels(const platform::ComponentRegistry& registry, const fs::path& assetsFolder,
                   const CheckLevelsOptions& options, std::ostream& out, std::ostream& err) {
    // The pattern is tried as given, from the current folder, and under the assets folder only if
    // that finds nothing. Matches from the two places are never mixed.
    std::vector<std::string> files = Expand(options.levels);
    if (files.empty())
        files = Expand((assetsFolder / options.levels).string());
    if (files.empty()) {
        err << fmt::format("check-levels: --levels {}: no file matches (here or in {})\n",
                           options.levels, assetsFolder.string());
        return kUsageError;
    }
    // Checked again because a direct caller does not go through the command line's range check.
    if (options.runs < 1 || options.runs > CheckLevelsOptions::kMaxRuns) {
        err << fmt::format("check-levels: --runs must be from 1 to {}, got {}\n",
                           CheckLevelsOptions::kMaxRuns, options.runs);
        return kUsageError;
    }

    // Every file is checked before any is played, so the errors come first.
    std::vector<std::string> good;
    bool failed = false;
    for (const std::string& file : files) {
        // Takes the validator's normal output, which is dropped; its errors still reach the
        // caller.
        std::ostringstream quiet;
        if (RunValidate(registry, assetsFolder, {file}, quiet, err) == 0) {
            good.push_back(file);
        } else {
            failed = true;
        }
    }

    for (const std::string& file : good) {
        out << fmt::format("{}\n  {:>6}  {:<5}  {:>7}  {:>10}  {:>8}  {:>10}\n", file, "seed",
                           "run", "seconds", "top health", "crystals", "multiplier");
        int won = 0;
        bool broken = false;
        for (int seed = 1; seed <= options.runs; ++seed) {
            // A fresh list for each seed, so the front entry belongs to this seed's game.
            std::vector<BotRun> runs;
            PlayOptions play;
            play.assets = assetsFolder;
            play.store = ":memory:";
            play.seed = static_cast<std::uint64_t>(seed);
            play.seconds = options.seconds;
            play.levels = {file};
            play.bot = true;
            play.stopAfterFirstRun = true;
            play.botRuns = &runs;
            if (RunPlay(play) != 0) {
                out << fmt::format("  {:>6}  the game did not run (see above)\n", seed);
                // The remaining seeds are skipped, as the level is already marked broken whatever
                // they would give.
                broken = true;
                break;
            }
            // The game worked but the bot never got a run going. That counts as a loss, not as a
            // broken level.
            if (runs.empty()) {
                out << fmt::format("  {:>6}  {:<5}  the run never started\n", seed, "lost");
                continue;
            }
            const BotRun& run = runs.front();
            // A run cut off by the time limit has not ended and so counts as lost.
            const bool wonRun = run.ended && run.won;
            won += wonRun ? 1 : 0;
            // An unfinished run is measured up to the limit: started at 0.6 with a limit of 180,
            // it shows 179.40.
            const double seconds =
                (run.ended ? run.endSeconds : options.seconds) - run.startSeconds;
            out << fmt::format("  {:>6}  {:<5}  {:>7.2f}  {:>10}  {:>8}  {:>10}\n", seed,
                               wonRun ? "won" : "lost", seconds, run.highestHealth,
                               fmt::format("{}/{}", run.crystalsTaken, run.crystalsAvailable),
                               fmt::format("x{:g}", run.multiplier));
        }
        // Broken comes first, since the wins before the failure do not cover all the seeds. Of 5
        // runs, 5 wins give ok, 3 sometimes lost and 0 never won.
        const char* verdict = broken                ? "broken"
                              : won == options.runs ? "ok"
                              : won > 0             ? "sometimes lost"
                                                    : "never won";
        out << fmt::format("  verdict: {} (won {} of {})\n", verdict, won, options.runs);
        // A level that is only sometimes lost does not fail the command; one win is enough to show
        // it can be finished.
        if (broken || won == 0)
            failed = true;
    }
    return failed ? kFailed : 0;
}

}  // namespace runner
