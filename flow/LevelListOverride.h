#pragma once

#include <string>
#include <vector>

// Level files that a designer plays in place of the scene's level lists (the headless runner's
// --levels): in this order, then in rotation. Paths are inside the assets folder. Provided to
// the scene's services before the main scene is instanced; the level controller reads it on
// creation.
struct LevelListOverride {
    std::vector<std::string> levelPaths;
};
