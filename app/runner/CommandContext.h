#pragma once

#include <filesystem>
#include <string>

namespace platform {
class ComponentRegistry;
}

namespace runner {

// What every subcommand of the runner program shares. main() fills it; a subcommand reads the
// options and sets exitCode when it runs.
struct CommandContext {
    const platform::ComponentRegistry* registry = nullptr;  // every component type of the game
    std::string assetsOption;                               // --assets DIR, empty when not given
    std::filesystem::path executable;
    int exitCode = 0;

    // The assets folder: --assets when given, else an "assets" folder next to the executable,
    // else the source tree's (RUNNER_ASSETS_DIR, compiled in).
    std::filesystem::path AssetsFolder() const;

    // The running executable's path (from the system, else argv[0]).
    static std::filesystem::path FindExecutable(const char* argv0);
};

}  // namespace runner
