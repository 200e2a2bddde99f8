#pragma once

#include <string>

// What happened in a run, for tools that watch the game (the headless runner's trace). The game
// calls these at the moment the thing happens; the default does nothing. A watcher provides one
// to the scene's services before the main scene is instanced.
class GameEvents {
  public:
    virtual ~GameEvents() = default;
    virtual void LevelLoaded(int level, const std::string& name, bool blocking) {
        (void)level, (void)name, (void)blocking;
    }
    // A background preload handed its result to the game: `path` is the level asset's path;
    // `ok` is false when it gave no level asset.
    virtual void LevelPreloaded(const std::string& path, bool ok) { (void)path, (void)ok; }
    virtual void RunStarted() {}
    virtual void HealthChanged(int health) { (void)health; }
    // "death", "stuck" or "dance".
    virtual void RunEnded(const std::string& outcome) { (void)outcome; }
    // "win" or "lose".
    virtual void PopupShown(const std::string& kind) { (void)kind; }
    // A problem in the scene's data found while the game runs (a level list with no level, a
    // level name with no asset): the game goes on with its documented fallback.
    virtual void DataError(const std::string& message) { (void)message; }
};
