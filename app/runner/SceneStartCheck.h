#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/scene/Prefab.h"

// What `runner validate` checks of a scene beyond its file, so that it says OK only for what
// `runner play` starts: the scene is started once in a throwaway engine (an in-memory store,
// no trace), and every data error the game reports on its start and every LevelFilesCheck
// problem is returned. A prefab without a level controller (a level, a prefab) has none.
std::vector<std::string> SceneStartProblems(const std::filesystem::path& assetsFolder,
                                            const platform::Prefab& scene);
