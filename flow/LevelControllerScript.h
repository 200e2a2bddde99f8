#pragma once

#include <string>
#include <vector>

#include "platform/routine/Routine.h"
#include "platform/scene/Manager.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Ref.h"

class LevelDescriptionControllerScript;

// Turns the stored level number into a level asset, instances it as the playing level,
// preloads the next level's asset in the background and refreshes the top bar, the player and
// the cameras for every load. Levels 0 to a-1 play noRepeatLevelsPrefabs once, in order; after
// them levelsPrefabs repeats forever.
class LevelControllerScript : public platform::Manager<LevelControllerScript> {
public:
    // Reset the stored level to 0 at every start.
    bool restart = false;
    // Prefix of every level asset path; the path is levelsPath followed directly by a name.
    std::string levelsPath = "Levels/";
    // Root component of the level now instanced (a level left in the scene may be set here).
    platform::Ref<LevelDescriptionControllerScript> currentLevel;
    std::vector<std::string> noRepeatLevelsPrefabs;
    std::vector<std::string> levelsPrefabs;
    // Asset of the last completed background preload; each completed preload overwrites it.
    platform::PrefabPtr preloadedLevel;
    // Asset instanced by the previous load, and the position of its name within its list.
    platform::PrefabPtr lastLevelAsset;
    int lastLevelIndex = 0;

    template <class D>
    static void Describe(D& d) {
        d.Field("restart", &LevelControllerScript::restart);
        d.Field("levelsPath", &LevelControllerScript::levelsPath);
        d.Field("currentLevel", &LevelControllerScript::currentLevel);
        d.Field("noRepeatLevelsPrefabs", &LevelControllerScript::noRepeatLevelsPrefabs);
        d.Field("levelsPrefabs", &LevelControllerScript::levelsPrefabs);
    }

    void Created() override;
    void FirstFrame() override;

    // Loads level number `level`, preloads `level` + 1, refreshes.
    void LoadLevel(int level);

    // The name rule: which list and which position a level number plays. A negative number
    // plays level 0. `found` is false when the rotation list is empty and the number is past
    // the no-repeat list.
    struct LevelName {
        const std::vector<std::string>* list = nullptr;
        int position = 0;
        std::string name;
        bool found = false;
    };
    LevelName NameFor(int level) const;

private:
    void SpawnLevel(int index, const std::vector<std::string>& names);
    // A deferred routine: waits for the background load of `path`, then stores the asset.
    platform::Routine PreloadLevel(std::string path);
    void RefreshLevel();
    // State of the preloads in flight (paths and requests), kept out of the designer fields.
    std::string preloadedPath_;
    std::string pendingPreloadPath_;
    int loadingLevel_ = 0;
};
