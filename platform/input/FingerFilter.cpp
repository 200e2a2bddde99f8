/*
 * Narrows the input system's finger list to those one gesture cares about, testing each finger
 * first and the number of survivors last.
 */
#include "platform/input/FingerFilter.h"

#include "platform/input/InputSystem.h"

namespace platform {

bool FingerFilter::Passes(const Finger& finger) const {
    // All required bits must be held: a mask of 3 rejects a pointer with 1 and accepts one with 7.
    if (requiredMouseButtons != 0 &&
        (finger.mouseButtons & requiredMouseButtons) != requiredMouseButtons) {
        return false;
    }
    if (GameObject* selectable = requiredSelectable.Get()) {
        GameObject* over = finger.startedOver.Get();
        // IsChildOf counts the object itself.
        return over != nullptr && over->GetTransform().IsChildOf(selectable->GetTransform());
    }
    return !(ignoreStartedOverGui && finger.startedOverGui);
}

void FingerFilter::GetFingers(const InputSystem& input, std::vector<Finger>& out) const {
    out.clear();
    for (const Finger& finger : input.Fingers()) {
        if (Passes(finger))
            out.push_back(finger);
    }
    // All or nothing: with 2 required and 3 passing, the result is empty. A finger lifted this
    // frame still counts.
    if (requiredFingerCount > 0 && static_cast<int>(out.size()) != requiredFingerCount) {
        out.clear();
    }
}

std::vector<Finger> FingerFilter::GetFingers(const InputSystem& input) const {
    std::vector<Finger> fingers;
    GetFingers(input, fingers);
    return fingers;
}

}  // namespace platform
