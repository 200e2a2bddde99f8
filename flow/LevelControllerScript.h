#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/routine/Routine.h"
#include "platform/scene/Manager.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Ref.h"

namespace platform {
class AssetLoader;
class SettingsStore;
}  // namespace platform
class GameEvents;
class LevelDescriptionControllerScript;

// Turns the stored level number into a level asset, instances it as the playing level,
// preloads the next level's asset in the background and refreshes the top bar, the player and
// the cameras for every load. Levels 0 to a-1 play noRepeatLevelsPrefabs once, in order; after
// them levelsPrefabs repeats forever.
//
// A level asset is loaded by the path levelsPath + name (the loader tries ".json" when the
// path has no extension); its root carries a LevelDescriptionControllerScript.
//
// Bad level data never stops the game; each problem goes to GameEvents::DataError, when a
// watcher is provided, with the scene object, the field and the name:
// - on creation every name of both lists is checked against the assets folder, and an empty
//   levelsPrefabs is reported;
// - a load whose level has no name or no level asset keeps the level now playing (or none) in
//   place, and still refreshes;
// - a preload that yields no level asset leaves preloadedLevel empty, so the next new level is
//   loaded blocking.
// With a LevelListOverride in the scene's services, the override's paths replace both lists.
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

    // Loads level number `level`, preloads `level` + 1, refreshes. A negative number plays
    // level 0.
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
    LevelName NameFor(std::int64_t level) const;

    // Whether `prefab` is a level asset: its root carries a LevelDescriptionControllerScript.
    static bool IsLevelAsset(const platform::Prefab& prefab);
    // This controller's scene object, for messages: scene object "Main/LevelController".
    std::string Where() const;

    // Path that preloadedLevel was loaded from; empty until a preload has completed.
    const std::string& PreloadedPath() const { return preloadedPath_; }

  private:
    void SpawnLevel(int index, const std::vector<std::string>& names);
    // Applies the name rule to `level` and starts PreloadLevel for its path, when it has one.
    void StartPreload(std::int64_t level);
    // A deferred routine: waits for the background load of `path`, then stores the asset.
    platform::Routine PreloadLevel(std::string path);
    void RefreshLevel();

    void CheckLevelLists() const;
    void CheckNames(const std::vector<std::string>& names, const char* field) const;
    // Blocking load of a level asset; null, with the problem reported, when there is none.
    platform::PrefabPtr LoadLevelAsset(const std::string& path) const;
    void ReportDataError(const std::string& message) const;

    platform::AssetLoader* assets_ = nullptr;
    platform::SettingsStore* store_ = nullptr;
    GameEvents* events_ = nullptr;
    // Where preloadedLevel came from, and the list the previous load's name came from: a load
    // takes the preloaded asset only for its own path, and the previous asset only for the very
    // same name.
    std::string preloadedPath_;
    const std::vector<std::string>* lastLevelList_ = nullptr;
    // The level number of the load in progress, for GameEvents::LevelLoaded.
    int loadingLevel_ = 0;
};
