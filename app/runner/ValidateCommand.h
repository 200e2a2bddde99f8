#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/runner/CommandContext.h"
#include "platform/assets/ComponentRegistry.h"

namespace CLI {
class App;
}

namespace runner {

// `runner validate FILE...`: loads each asset file, with every component type the game
// registers, and prints every error one per line on stderr; on success one OK line on stdout.
// A scene (a file with a level controller) is also started once as `runner play` starts it
// (SceneStartProblems), so validate and play agree on which scenes are good.
// Exit code 0 when every file loads, 1 when any is broken.
void AddValidateCommand(CLI::App& app, CommandContext& context);

// The command's work. A FILE is a path inside the assets folder, relative to it or (when it
// names no asset there) relative to the working directory or absolute.
int RunValidate(const platform::ComponentRegistry& registry,
                const std::filesystem::path& assetsFolder, const std::vector<std::string>& files,
                std::ostream& out, std::ostream& err);

}  // namespace runner
