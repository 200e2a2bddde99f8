/*
 * Turns the command line into one run of a subcommand and its exit code. The registry and the
 * context are filled first, then the options and subcommands are declared, and only then is the
 * line parsed. Play and bench merely fill their option structs during the parse and are started
 * afterwards, while the other commands work on the shared context and report through its exitCode.
 */
#include "app/runner/RunnerMain.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "app/runner/BenchCommand.h"
#include "app/runner/CheckLevelsCommand.h"
#include "app/runner/CommandContext.h"
#include "app/runner/PlayCommand.h"
#include "app/runner/ValidateCommand.h"
#ifdef RUNNER_WINDOW
#include "app/window/WindowPlay.h"
#endif
#include "flow/RegisterGameComponents.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/engine/Engine.h"

namespace {

// Returned both for a command line that fails to parse and for --window in a build that has no
// window.
constexpr int kUsageError = 2;
// CLI11 quotes the offending value; a value thousands of characters long is cut.
constexpr std::size_t kMaxMessageCharacters = 200;

}  // namespace

int RunnerMain(int argc, char** argv) {
    // Every type a file may name, as an Engine's registry holds them once the game's are added.
    platform::ComponentRegistry registry;
    platform::RegisterPlatformComponents(registry);
    RegisterGameComponents(registry);

    // Keeps a pointer to the registry above, which therefore has to outlive it.
    runner::CommandContext context;
    context.registry = &registry;
    context.executable = runner::CommandContext::FindExecutable(argc > 0 ? argv[0] : nullptr);

    CLI::App app{"runner: the game's command-line program"};
    app.require_subcommand(1);
    app.fallthrough();  // shared options may also follow the subcommand
    app.add_option(
        "--assets", context.assetsOption,
        "Assets folder (default: 'assets' beside the executable, else the source tree's)");

    runner::AddValidateCommand(app, context);
    runner::AddCheckLevelsCommand(app, context);
    PlayOptions playOptions;
    CLI::App* play = AddPlayCommand(app, playOptions);
    BenchOptions benchOptions;
    CLI::App* bench = AddBenchCommand(app, benchOptions);

    // Both help types derive from CLI::ParseError, so they are caught first; otherwise a request
    // for help would end as a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        std::string message = error.what();
        if (message.size() > kMaxMessageCharacters)
            message = message.substr(0, kMaxMessageCharacters) + "...";
        std::fprintf(stderr, "runner: %s\nRun with --help for the options.\n", message.c_str());
        return kUsageError;
    }
    if (play->parsed()) {
        // Resolved only after the parse, because --assets may have set the folder, before or after
        // the subcommand's name.
        playOptions.assets = context.AssetsFolder();
#ifdef RUNNER_WINDOW
        if (playOptions.window)
            return RunWindowPlay(playOptions);
#else
        if (playOptions.window) {
            std::fprintf(stderr,
                         "runner: --window needs the native build (the browser build "
                         "plays on its page)\n");
            return kUsageError;
        }
#endif
        return RunPlay(playOptions);
    }
    if (bench->parsed()) {
        benchOptions.assets = context.AssetsFolder();
        return RunBench(benchOptions);
    }
    // Reached when neither play nor bench was chosen.
    return context.exitCode;
}
