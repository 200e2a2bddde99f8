#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/services/LocalAdNetworkSettings.h"

// A scripted run for the headless runner, read from JSON:
//   {"loadFrames": 1,
//    "store": {"UserCoins": 40, "OpenItems": "0,3"},
//    "actions": [{"at": 0.5, "joystick": [0, 1]},
//                {"at": 1.0, "finger": "down", "x": 540, "y": 1500},
//                {"at": 1.1, "finger": "move", "dx": 30, "dy": 0},
//                {"at": 1.5, "finger": "up"},
//                {"at": 2.0, "drag": [-200, 0], "over": 0.5},
//                {"at": 9.0, "click": "Canvas/Popup/OkBtn"},
//                {"at": 9.5, "ad": "close"}],
//    "ads": {"loadSeconds": 1.0, "showSeconds": 2.0}}
// "at" is seconds of game time; an action runs in the first frame whose time reaches it.
// A drag puts a finger down (at "x", "y", default the middle of the screen), spreads the
// movement over the frames of "over" seconds and lifts the finger in the frame after.
// "ad": "close" ends the advertisement on screen early, as a user leaving it (no reward).
// "ads" sets the ad network's delays and fill (AdScriptSettings.h).
// "loadFrames" (1 or more) is the number of frames after which a background load is handed to
// the game, whatever the machine's speed.
//
// What the window's --record writes on top, so that a recorded run replays as it was played:
//   {"seed": 7, "timeOfDay": "14:03:27", "locale": "de_DE.UTF-8", "screen": [540, 960],
//    "frames": 1800,
//    "actions": [{"frame": 61, "finger": "down", "id": 0, "x": 270, "y": 700},
//                {"frame": 62, "finger": "moveTo", "id": 0, "x": 281.5, "y": 700},
//                {"frame": 80, "finger": "up", "id": 0},
//                {"frame": 95, "screen": [600, 1000]}]}
// "seed", "timeOfDay", "locale" and "levels" (an array of level files) stand in for --seed,
// --time-of-day, --locale and --levels when those are not given; "screen" is the screen size in
// pixels at the start (default 1080 x 1920) and a "screen" action changes it; "frames" is the run's
// length in frames when --seconds is not given. An action may name its frame (1 = the first) with
// "frame" in place of "at": a recorded frame stays exact however long the run. Finger actions take
// an "id" (default 0) for more than one finger, and "moveTo" moves a finger to an absolute
// position, so that no rounding of offsets adds up.
//
// Refused, with the file, the action index and the key in the message: a key that means nothing
// for its action, a number that does not fit a float, "at" or "over" beyond RunLimits'
// longest run, a stored integer outside the 32-bit range, nesting deeper than
// RunLimits::kMaxScriptDepth, a file larger than RunLimits::kMaxScriptBytes, and a folder.
struct RunScript {
    using StoredValue = std::variant<int, std::string>;
    std::map<std::string, StoredValue> store;
    std::optional<int> loadFrames;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> timeOfDay;
    std::optional<std::string> locale;
    std::optional<long> frames;
    std::vector<std::string> levels;  // stands in for --levels when that is not given
    bool bot = false;                 // the autoplay bot plays (as --bot)
    float screenWidth = 1080.0f;      // pixels at the start
    float screenHeight = 1920.0f;
    bool screenGiven = false;
    // The ad network's behaviour, with manualTime set: the run hands its events over between
    // frames. Defaults when the script has no "ads".
    platform::LocalAdNetworkSettings ads;

    // One thing done in one frame.
    struct Step {
        enum class Kind { Joystick, Down, Move, Up, Click, CloseAd, MoveTo, Screen };
        Kind kind = Kind::Joystick;
        float x = 0.0f;          // joystick horizontal, finger x, move dx, or screen width
        float y = 0.0f;          // joystick vertical, finger y, move dy, or screen height
        std::string path;        // Click
        std::size_t action = 0;  // index of the action it comes from
        int finger = 0;          // Down, Move, MoveTo, Up
    };

    // The steps of frame `frame` (1 = the first frame), in the order of their actions.
    std::vector<Step> StepsAt(long frame) const;

    // Reads and checks a script. Errors name the file, the action index and the key.
    static std::variant<RunScript, std::string> Load(const std::filesystem::path& file,
                                                     double frameSeconds, float screenWidth,
                                                     float screenHeight);

  private:
    // The moves of a drag, one per frame from `firstFrame` to `lastFrame`, kept as a range so
    // that a long drag costs no more than a short one.
    struct DragMoves {
        long firstFrame = 0;
        long lastFrame = 0;
        float dx = 0.0f;
        float dy = 0.0f;
        std::size_t action = 0;
    };
    std::map<long, std::vector<Step>> frames_;
    std::vector<DragMoves> drags_;
};
