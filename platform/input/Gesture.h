#pragma once

#include <span>

#include "platform/input/Finger.h"

namespace platform {

// Averaged screen movement of the fingers since the previous frame, in pixels (z = 0). Every
// finger counts, moved or not; zero for no fingers.
Vec3 ScreenDelta(std::span<const Finger> fingers);
// Averaged screen position of the fingers now (z = 0); zero for no fingers.
Vec3 ScreenCenter(std::span<const Finger> fingers);
// The share of the remaining distance that a damped value covers in `deltaSeconds`:
// 1 - e^(-damping * deltaSeconds), so that the result does not depend on the frame rate.
// A negative damping means no damping: 1.
float DampenFactor(float damping, float deltaSeconds);

}  // namespace platform
