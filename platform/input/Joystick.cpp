#include "platform/input/Joystick.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"

namespace platform {
namespace {

float CleanAxis(float value) {
    return std::isnan(value) ? 0.0f : Clamp(value, -1.0f, 1.0f);
}

}  // namespace

void Joystick::SetAxes(float horizontal, float vertical) {
    horizontal_ = CleanAxis(horizontal);
    vertical_ = CleanAxis(vertical);
}

void Joystick::DriveFromScreen(float screenX, float screenY) {
    const UiRect* rect = Object().GetComponent<UiRect>();
    if (rect == nullptr)
        return;
    const ScreenRect placed = UiLayout::Place(*rect);
    const float radius = std::min(placed.width, placed.height) * 0.5f * handleRange;
    if (!(radius > 0.0f)) {
        SetAxes(0.0f, 0.0f);
        return;
    }
    // Screen y grows downwards; the vertical axis grows upwards.
    float h = (screenX - placed.CenterX()) / radius;
    float v = (placed.CenterY() - screenY) / radius;
    // The handle stays inside its circle, so a diagonal never reads more than full deflection.
    const float length = std::sqrt(h * h + v * v);
    if (length > 1.0f) {
        h /= length;
        v /= length;
    }
    if (std::min(length, 1.0f) < deadZone) {
        h = 0.0f;
        v = 0.0f;
    }
    SetAxes(h, v);
}

void Joystick::SetHeld(bool held) {
    held_ = held;
    if (!held)
        SetAxes(0.0f, 0.0f);
}

}  // namespace platform
