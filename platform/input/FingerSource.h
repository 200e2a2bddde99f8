#pragma once

#include <vector>

namespace platform {

// One change of a finger reported by a device, in absolute screen pixels (top-left origin,
// y down).
struct FingerEvent {
    enum class Kind { kDown, kMove, kUp };
    Kind kind = Kind::kDown;
    int index = 0;
    float x = 0.0f;
    float y = 0.0f;
    int mouseButtons = 0;  // see Finger::mouseButtons
};

// Where the InputSystem gets its fingers from: the window's touch and mouse events, or a
// script (ScriptedInput) in headless runs and tests.
class FingerSource {
  public:
    virtual ~FingerSource() = default;
    // Called once per frame, at sampling time (step 1 of the frame). Appends the finger events
    // since the previous call in the order they happened. A source may also perform its other
    // actions for the frame here (joystick axes, button clicks).
    virtual void Poll(std::vector<FingerEvent>& events) = 0;
};

}  // namespace platform
