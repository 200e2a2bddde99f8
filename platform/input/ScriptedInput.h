#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/input/FingerSource.h"
#include "platform/scene/Ref.h"
#include "platform/ui/ClickResult.h"

namespace platform {

class Scene;

// A finger source for headless runs and tests: a script of actions laid out frame by frame,
// performed when the InputSystem samples (frame step 1).
//
// Actions go to the frame under the cursor, which starts at the next frame to be sampled.
// NextFrame() moves the cursor on; Drag() fills frames from the cursor and moves it past them.
// Sampling a frame consumes it, so after a step the cursor is again at the next sampled frame:
//     script.Down(540, 1500);            // frame 1
//     script.NextFrame();
//     script.Drag(200, 0, 10);           // frames 2..11, 20 px each
//     script.Up();                       // frame 12
// Within a frame, joystick settings and clicks run while the frame is sampled, before its
// finger events are applied; finger events keep their order.
//
// Nothing in a script can break the run: an action that cannot be performed (a move of a
// finger that is not down, a joystick that is hidden or missing) is skipped and described in
// Problems(); every click's outcome is kept in Clicks().
class ScriptedInput : public FingerSource {
  public:
    struct ClickRecord {
        std::string target;  // the path of the object clicked, as scripted or found
        ClickResult result;
    };

    explicit ScriptedInput(Scene& scene);

    // Finger actions, in screen pixels (top-left origin, y down).
    void Down(float x, float y, int finger = 0, int mouseButtons = 0);
    void Move(float dx, float dy, int finger = 0);
    void MoveTo(float x, float y, int finger = 0);
    void Up(int finger = 0);
    // Moves the finger by (dx, dy) in `frames` equal steps, one per frame from the cursor
    // (frames below 1 count as 1), and leaves the cursor on the frame after the last step.
    void Drag(float dx, float dy, int frames, int finger = 0);

    // Sets the axes of every shown Joystick in the scene, or of the joystick on the object at
    // `path`. The axes stay until set again.
    void SetJoystick(float horizontal, float vertical);
    void SetJoystick(std::string path, float horizontal, float vertical);

    // Clicks through Button::Click: a hidden or disabled button does nothing, and the outcome
    // is recorded either way.
    void Click(std::string path);
    void Click(GameObject& buttonObject);

    void NextFrame(int frames = 1);
    // True when no scripted frame is left to sample.
    bool Idle() const { return frames_.empty(); }

    const std::vector<std::string>& Problems() const { return problems_; }
    const std::vector<ClickRecord>& Clicks() const { return clicks_; }

    void Poll(std::vector<FingerEvent>& events) override;

  private:
    enum class Kind { kDown, kMove, kMoveTo, kUp, kJoystick, kClickPath, kClickObject };
    struct Action {
        Kind kind = Kind::kDown;
        int finger = 0;
        float x = 0.0f;  // position, offset or horizontal axis
        float y = 0.0f;  // position, offset or vertical axis
        int mouseButtons = 0;
        std::string path;
        ObjectRef object;
    };
    struct ScriptedFinger {
        int index;
        float x;
        float y;
    };

    static Action MakeAction(Kind kind, int finger, float x, float y);
    void Add(Action action);
    void Perform(const Action& action, std::vector<FingerEvent>& events);
    void PerformFinger(const Action& action, std::vector<FingerEvent>& events);
    void PerformJoystick(const Action& action);
    ScriptedFinger* FindFinger(int index);

    Scene* scene_;
    std::deque<std::vector<Action>> frames_;
    std::size_t cursor_ = 0;
    std::vector<ScriptedFinger> down_;
    std::vector<std::string> problems_;
    std::vector<ClickRecord> clicks_;
    long long sampledFrames_ = 0;
};

}  // namespace platform
