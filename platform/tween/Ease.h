#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

// Easing curves: each maps the linear progress t in [0, 1] of a tween to the eased progress,
// with Evaluate(e, 0) == 0 and Evaluate(e, 1) == 1.
enum class Ease : std::uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    OutCubic,
};

// The easing every tween gets unless it asks for another (TweenHandle::SetEase) or the engine is
// set up with another (TweenSettings::defaultEase). This is the one place it is chosen.
//
// OutQuad: the value leaves its start at full speed and slows to rest on the end value. Moves
// and scale pops triggered by the game (a wall sliding in, a counter bouncing) then react in the
// very frame they are started, and settle instead of stopping dead; it costs two multiplies and
// has no overshoot, so a tween never leaves the range between its start and end values.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
static_assert(kDefaultEase == Ease::OutQuad,
              "Evaluate tests the default ease first and EvaluateDefaultEase is it: update both");

// Evaluate(kDefaultEase, t) for t >= 0, without branches: what the tween walk runs for most
// tweens, whose progress is never below 0 and above 1 only by a rounding step.
constexpr float EvaluateDefaultEase(float t) {
    t = std::min(t, 1.0f);
    return t * (2.0f - t);
}

constexpr float Evaluate(Ease ease, float t) {
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    if (ease == kDefaultEase)  // most tweens: tested first, so the walk branches once
        return t * (2.0f - t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
    }
    return t;
}

}  // namespace platform
