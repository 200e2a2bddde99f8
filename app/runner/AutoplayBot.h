#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/loop/Random.h"
#include "platform/scene/Ref.h"

namespace platform {
class GameObject;
class Scene;
class ScriptedInput;
class SettingsStore;
}  // namespace platform
class LevelDescriptionControllerScript;
class PlayerController;

// How one run of a level went, as the bot saw it.
struct BotRun {
    std::string level;          // the level's root object name
    bool ended = false;         // the run reached death, a wall or the dance ground
    bool won = false;           // stuck at a wall or dancing
    std::string outcome;        // "death", "stuck", "dance"; empty while running
    double startSeconds = 0.0;  // game time the run started
    double endSeconds = 0.0;    // game time it ended
    std::int32_t highestHealth = 0;
    std::int32_t crystalsTaken = 0;
    std::int32_t crystalsAvailable = 0;  // crystals in the level when the run started
    float multiplier = 1.0f;             // the character's multiplier when it ended
};

// A player that plays the main scene through fingers and buttons only, as a person would: it
// starts a run with the joystick, holds a finger down and drags it so that the character heads
// for the lane it chose, and presses the popup's and the shop's buttons. It reads the scene the
// way a person reads the screen: the character's place and size, the numbers and places of the
// level's figures, traps, crystals, boosters and walls ahead.
//
// Steering: every few frames it scores each of the three lanes over the track ahead, by the
// health the character would have after everything it would touch on its way into that lane
// (an absorbed green figure adds, a red one or a trap takes, a crystal counts a little, a
// reverse booster is worth the change it makes to the figures still ahead), and heads for the
// best. A lane that would kill it scores below any lane that does not. Keeping health high is
// what breaks the strongest wall at the end.
//
// The seed varies what a person varies: the reaction time between decisions and where in a lane
// it aims. The same seed and scene always play the same way.
//
// Call BeforeFrame before each engine frame (it queues that frame's input) and AfterFrame after
// it (it follows the run's outcome).
class AutoplayBot {
  public:
    AutoplayBot(platform::Scene& scene, platform::ScriptedInput& input,
                platform::SettingsStore& store, std::uint64_t seed);

    void BeforeFrame(double gameSeconds);
    void AfterFrame(double gameSeconds);
    // A step of the ad service (GameEvents::AdStep): a person waits while an advertisement
    // covers the screen and presses nothing under it.
    void AdStep(const std::string& kind, const std::string& step);

    // Every run so far, the one being played last.
    const std::vector<BotRun>& Runs() const { return runs_; }
    // True once the first run's numbers are final: at its end by death or at a wall, when its
    // popup opens after the dance ground.
    bool FirstRunDone() const { return firstRunDone_; }
    // Clicks queued so far.
    std::size_t ClicksQueued() const { return clicksQueued_; }

  private:
    // A track object ahead, as the bot sees it.
    struct Thing {
        enum class Kind { Enemy, Crystal, Trap, Magnet, Reverse };
        Kind kind = Kind::Enemy;
        platform::ObjectRef object;
        float x = 0.0f;          // world x of its middle
        float z = 0.0f;          // world z of its middle
        float halfWidth = 0.5f;  // half its width across the track, world units
        float halfDepth = 0.5f;  // half its length along the track
    };

    void AtMenu(PlayerController& player, double now);
    void Steer(PlayerController& player, double now);
    void AnswerPopup(double now);
    void CollectThings(platform::GameObject& level, PlayerController& player);
    float ChooseLaneX(const PlayerController& player, float centreX);
    float ScoreLane(const PlayerController& player, float fromX, float laneX) const;
    bool ClickIfShown(platform::GameObject* button);
    platform::GameObject* FindButton(const std::string& path) const;
    void LiftFinger();

    platform::Scene* scene_;
    platform::ScriptedInput* input_;
    platform::SettingsStore* store_;
    platform::Random random_;

    std::vector<BotRun> runs_;
    bool firstRunDone_ = false;
    std::size_t clicksQueued_ = 0;
    bool running_ = false;  // a run is under way (started and not ended)

    // Menu and popups: the time the current screen was first seen, for a person's pause.
    double menuSeenAt_ = -1.0;
    bool shopVisited_ = false;
    bool shopBought_ = false;
    double popupSeenAt_ = -1.0;
    bool popupAnswered_ = false;
    int joystickPhase_ = 0;  // 0 idle, 1 pushed, 2 released
    bool adOnScreen_ = false;
    bool adJustClosed_ = false;

    // Steering.
    bool fingerDown_ = false;
    float fingerX_ = 0.0f;
    int framesToDecision_ = 0;
    float aimOffset_ = 0.0f;  // units from the lane's middle, drawn per decision
    float targetX_ = 0.0f;
    bool haveTarget_ = false;

    // The level's objects, collected when a level starts.
    platform::ObjectRef levelObject_;
    std::vector<Thing> things_;
};
