/*
 * Small stateless helpers that turn a list of fingers into one movement or position, and a damping
 * rate into a per-frame step.
 */
#include "platform/input/Gesture.h"

#include <cmath>

namespace platform {

Vec3 ScreenDelta(std::span<const Finger> fingers) {
    if (fingers.empty())
        return Vec3::Zero();
    Vec3 sum;
    for (const Finger& finger : fingers)
        sum += finger.ScreenDelta();
    return sum / static_cast<float>(fingers.size());
}

Vec3 ScreenCenter(std::span<const Finger> fingers) {
    if (fingers.empty())
        return Vec3::Zero();
    Vec3 sum;
    for (const Finger& finger : fingers)
        sum += finger.screenPosition;
    return sum / static_cast<float>(fingers.size());
}

float DampenFactor(float damping, float deltaSeconds) {
    if (damping < 0.0f)
        return 1.0f;
    // With damping 10, one step of 0.1 s covers about 0.632, and two of 0.05 s cover the same in
    // total.
    return 1.0f - std::exp(-damping * deltaSeconds);
}

}  // namespace platform
