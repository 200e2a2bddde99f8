#pragma once

#include <vector>

#include "platform/input/Finger.h"
#include "platform/input/Gesture.h"
#include "platform/scene/Ref.h"

namespace platform {

class InputSystem;

// Which fingers a gesture listens to; a designer field of the components that read fingers.
struct FingerFilter {
    // Leave out fingers that went down over a UI hit target (a button, a panel, the joystick).
    bool ignoreStartedOverGui = true;
    // When above 0, the gesture sees fingers only while exactly this many pass the other
    // checks; 0 accepts any number.
    int requiredFingerCount = 0;
    // When not 0, only mouse pointers holding all of these buttons pass (see
    // Finger::mouseButtons); 0 asks for nothing.
    int requiredMouseButtons = 0;
    // When set, only fingers that went down over this UI object or one of its children pass,
    // whatever ignoreStartedOverGui says. Empty by default.
    ObjectRef requiredSelectable;

    template <class D>
    static void Describe(D& d) {
        d.Field("ignoreStartedOverGui", &FingerFilter::ignoreStartedOverGui);
        d.Field("requiredFingerCount", &FingerFilter::requiredFingerCount);
        d.Field("requiredMouseButtons", &FingerFilter::requiredMouseButtons);
        d.Field("requiredSelectable", &FingerFilter::requiredSelectable);
    }

    // This frame's fingers that pass, in the input's order, including those lifted this frame
    // (their `up` flag is set).
    std::vector<Finger> GetFingers(const InputSystem& input) const;
    // The same into `out` (cleared first), to reuse its storage frame after frame.
    void GetFingers(const InputSystem& input, std::vector<Finger>& out) const;

    bool Passes(const Finger& finger) const;
};

}  // namespace platform
