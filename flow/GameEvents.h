#pragma once

#include <string>
#include <vector>

// What a popup shows as it opens: its texts and which of its buttons are shown.
struct PopupView {
    std::string kind;  // "win" or "lose"
    std::string winTxt;
    std::string priceTxt;
    std::string priceLoseTxt;
    bool buyBtn = false;
    bool okBtn = false;
    bool okLoseBtn = false;
};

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
    // The first contact of the player with a track object. `kind`: "enemy", "crystal",
    // "magnet", "reverse", "wall", "multiplier" or "trap"; `object`: its path in the level;
    // `health`: the player's health after the contact.
    virtual void TrackContact(const std::string& kind, const std::string& object, int health) {
        (void)kind, (void)object, (void)health;
    }
    // A wall broke (`result` "break") or stopped the character ("stuck"); `multiplier` is the
    // wall's own, the one its label shows.
    virtual void WallContact(const std::string& result, const std::string& object,
                             float multiplier) {
        (void)result, (void)object, (void)multiplier;
    }
    // The popup as it opens; the default reports PopupShown(view.kind).
    virtual void PopupOpened(const PopupView& view) { PopupShown(view.kind); }
    // A step of the ad service, on the main thread: `kind` "rewarded" or "interstitial", `step`
    // "request", "loaded", "show", "reward" (the earned reward is handed to the game) or "close".
    virtual void AdStep(const std::string& kind, const std::string& step) {
        (void)kind, (void)step;
    }
    // The hat shop opened ("open"), bought item `item` ("buy") or put item `item` on ("pick");
    // `item` is -1 for "open". `price` is the next purchase's, `owned` the owned items in
    // stored order and `chosen` the chosen item, all as they are after the action.
    virtual void ShopChanged(const std::string& action, int item, int price,
                             const std::vector<int>& owned, int chosen) {
        (void)action, (void)item, (void)price, (void)owned, (void)chosen;
    }
    // A problem in the scene's data found while the game runs (a level list with no level, a
    // level name with no asset), or in stored progress the game reads (an "OpenItems" entry
    // that is not an item index): the game goes on with its documented fallback.
    virtual void DataError(const std::string& message) { (void)message; }
};
