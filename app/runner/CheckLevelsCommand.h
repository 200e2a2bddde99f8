#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "app/runner/CommandContext.h"
#include "platform/assets/ComponentRegistry.h"

namespace CLI {
class App;
}

namespace runner {

struct CheckLevelsOptions {
    // Level files: a shell pattern, relative to the working directory or else to the assets
    // folder.
    std::string levels = "Levels/*.json";
    int runs = 5;          // seeds per level, 1 to kMaxRuns; seed k plays run k
    double seconds = 180;  // game seconds one run may take before it counts as lost
    static constexpr int kMaxRuns = 100000;
};

// `runner check-levels [--levels GLOB] [--runs N]`: every level file is checked first (each
// error on stderr with file, object and field, as `runner validate` prints them), then each good
// level is played by the autoplay bot once per seed in the real main scene with a fresh store,
// and a table per level goes to stdout: for every run won or lost, the seconds from the start to
// the end, the highest health, crystals taken of those available, the multiplier reached; then
// the level's verdict: "ok" (every run won), "sometimes lost" or "never won".
// Exit status 0 when every level loads and the bot wins each at least once, 1 otherwise, 2 for
// bad options (no level matches, --runs out of range).
void AddCheckLevelsCommand(CLI::App& app, CommandContext& context);

int RunCheckLevels(const platform::ComponentRegistry& registry,
                   const std::filesystem::path& assetsFolder, const CheckLevelsOptions& options,
                   std::ostream& out, std::ostream& err);

}  // namespace runner
