#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {
class AssetLoader;
}

// What a start of the game relies on beyond the scene file: every level that the scene's level
// controller may play (both of its lists, or the --levels override that replaced them) names a
// file that loads and is a level asset, whatever level the store holds. The game itself loads
// only the stored level and its successor, and goes on past a broken one; the runner's play
// and validate check them all before they say a scene is good.
struct LevelFilesCheck {
    std::vector<std::string> problems;         // one message each: object, field, name, errors
    std::vector<std::filesystem::path> files;  // the level files found, for the trace's checks

    // Run after the scene is instanced (LevelControllerScript::Instance() is its controller);
    // nothing to check without one. Loads through `loader`, whose cache keeps each level, so the
    // game's own loads of them parse nothing again.
    static LevelFilesCheck Run(platform::AssetLoader& loader);
};
