// The runner program: one subcommand per file (validate, ...); this file only dispatches.
#include <CLI/CLI.hpp>

#include "app/runner/CommandContext.h"
#include "app/runner/PlayCommand.h"
#include "app/runner/ValidateCommand.h"
#include "flow/RegisterGameComponents.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/engine/Engine.h"

int main(int argc, char** argv) {
    // Every type a file may name, as an Engine's registry holds them once the game's are added.
    platform::ComponentRegistry registry;
    platform::RegisterPlatformComponents(registry);
    RegisterGameComponents(registry);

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
    PlayOptions playOptions;
    CLI::App* play = AddPlayCommand(app, playOptions);

    CLI11_PARSE(app, argc, argv);
    if (play->parsed()) {
        playOptions.assets = context.AssetsFolder();
        return RunPlay(playOptions);
    }
    return context.exitCode;
}
