#pragma once

#include "platform/math/Vec3.h"
#include "platform/scene/Ref.h"

namespace platform {

// One finger (or a mouse pointer while a button is held) as the InputSystem sees it this frame.
// Screen positions are pixels from the top-left corner of the screen, y down; z is always 0
// (set it to a depth to pass a position to Camera::ScreenToWorld).
struct Finger {
    int index = 0;             // the device's id for the touch; stable while the finger is down
    Vec3 startScreenPosition;  // where it went down
    Vec3 screenPosition;       // now
    Vec3 lastScreenPosition;   // at the end of the previous frame (= start in the down frame)
    bool set = false;   // touching at the end of this frame (false in the frame it is lifted)
    bool down = false;  // went down this frame
    bool up = false;    // lifted this frame: still listed this frame, dropped in the next
    // Whether a UI hit target that is drawn (see UiSystem::IsDrawn) was under it when it went
    // down; decided then and kept for the finger's life.
    bool startedOverGui = false;
    ObjectRef startedOver;  // that hit target, while it exists
    int mouseButtons = 0;   // bit mask for a mouse pointer (1 left, 2 right, 4 middle); 0 = touch
    float age = 0.0f;       // seconds since it went down

    Vec3 ScreenDelta() const { return screenPosition - lastScreenPosition; }
};

}  // namespace platform
