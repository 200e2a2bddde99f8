#pragma once

#include <cstdint>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Ids.h"
#include "platform/tween/Ease.h"

namespace platform {

inline constexpr std::uint32_t kNoTweenParent = UINT32_MAX;

enum class TweenKind : std::uint8_t {
    LocalMove,   // local position to a point
    LocalMoveX,  // local x alone; y and z are left to whoever else moves the object
    WorldMove,   // world position to a point, optionally snapped to whole numbers
    LocalScale,  // local scale to a value
    LookAt,      // world rotation to face a world point (+z towards it, +y kept up)
};

enum class TweenState : std::uint8_t {
    Waiting,   // built, start value not captured yet
    Playing,   // start value captured
    Complete,  // end value written; the tween writes nothing more
};

// One pooled tween: what it animates and where it is in time. The engine owns the slots and
// the scheduling; this struct owns the value logic. Kept small (80 bytes) because the engine
// walks thousands of these each frame.
struct TweenData {
    ObjectId target;
    std::int64_t durationNs = 0;
    std::int64_t elapsedNs = 0;
    float inverseDurationNs = 0.0f;
    // Start and end values: a position or scale in the first three floats, or (look-at) a
    // rotation in all four. Until a look-at starts, `end` holds the world point to face.
    float start[4] = {};
    float end[4] = {};
    std::uint32_t generation = 1;
    std::uint32_t id = 0;                   // interned id, 0 for none
    std::uint32_t parent = kNoTweenParent;  // sequence slot that plays it, or none
    TweenKind kind = TweenKind::LocalMove;
    Ease ease = kDefaultEase;
    TweenState state = TweenState::Waiting;
    bool snapping : 1 = false;
    bool killed : 1 = false;  // a standalone tween killed, freed by the next update

    // Captures the start value from the target and starts playing. False when the target is
    // gone.
    bool Start(const Scene& scene);
    // Moves to `elapsedNs` of the tween's own time (clamped to the duration) and writes the
    // value; reaching the duration writes the exact end value and completes. False when the
    // target is gone.
    bool AdvanceTo(const Scene& scene, std::int64_t elapsedNs);
};

}  // namespace platform
