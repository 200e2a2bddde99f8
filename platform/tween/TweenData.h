#pragma once

#include <cstdint>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Ids.h"
#include "platform/scene/Transform.h"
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

// The parts of a pooled tween that the per-frame walk does not read, kept beside the slots in
// their own array so that a slot is one cache line.
struct TweenColdData {
    ObjectId target;       // the tweened object, checked again after every destroy
    std::uint32_t id = 0;  // interned id, 0 for none
    // The fourth (w) components of a look-at's start and end rotations.
    float startW = 0.0f;
    float endW = 0.0f;
};

// One pooled tween: what it animates and where it is in time. The engine owns the slots and
// the scheduling; this struct owns the value logic. One cache line (64 bytes): the engine walks
// thousands of these each frame.
struct alignas(64) TweenData {
    // The target's transform while the target lives: set when the tween is made, cleared by the
    // engine when the object is destroyed (TweenEngine::ForgetLostTargets). Null when the target
    // is gone or never was.
    Transform* transform = nullptr;
    std::int64_t durationNs = 0;
    std::int64_t elapsedNs = 0;
    float inverseDurationNs = 0.0f;
    // Start and end values: a position or scale, or (look-at) a rotation's x, y and z with its w
    // in TweenColdData. Until a look-at starts, `end` holds the world point to face.
    float start[3] = {};
    float end[3] = {};
    // Side by side, as are generation and parent below: the walk reads each pair together.
    TweenKind kind = TweenKind::LocalMove;
    Ease ease = kDefaultEase;
    TweenState state = TweenState::Waiting;
    bool snapping : 1 = false;
    bool killed : 1 = false;  // a standalone tween killed, freed by the next update
    std::uint32_t generation = 1;
    std::uint32_t parent = kNoTweenParent;  // sequence slot that plays it, or none

    // Captures the start value from the target and starts playing. False when the target is
    // gone.
    bool Start(TweenColdData& cold);
    // Moves to `elapsedNs` of the tween's own time (clamped to the duration) and writes the
    // value; reaching the duration writes the exact end value and completes. False when the
    // target is gone.
    bool AdvanceTo(std::int64_t elapsedNs, const TweenColdData& cold);
    // AdvanceTo for a playing tween whose target lives (`transform` set) and that goes on past
    // `elapsedNs` (less than the duration): what the per-frame walk does for most tweens.
    void PlayOn(std::int64_t elapsedNs, const TweenColdData& cold);

  private:
    // Writes the value at eased progress `eased`, or the exact end value when `done`.
    void Write(float eased, bool done, const TweenColdData& cold);
};

static_assert(sizeof(TweenData) == 64, "TweenData grew: the per-frame walk reads one per tween");

// Inline because the engine calls it for every running tween every frame; the local move (the
// common case) is written here, the other kinds out of line.
inline bool TweenData::AdvanceTo(std::int64_t elapsed, const TweenColdData& cold) {
    if (transform == nullptr)
        return false;
    elapsedNs = elapsed < durationNs ? elapsed : durationNs;
    const bool done = elapsedNs >= durationNs;
    const float eased =
        done ? 1.0f : Evaluate(ease, static_cast<float>(elapsedNs) * inverseDurationNs);
    if (kind == TweenKind::LocalMove) {
        // At the end the end value is written as given, not as start + (end - start) * 1,
        // which can be off by a rounding step.
        const Vec3 from{start[0], start[1], start[2]};
        const Vec3 to{end[0], end[1], end[2]};
        transform->SetLocalPosition(done ? to : from + (to - from) * eased);
    } else {
        Write(eased, done, cold);
    }
    if (done)
        state = TweenState::Complete;
    return true;
}

inline void TweenData::PlayOn(std::int64_t elapsed, const TweenColdData& cold) {
    elapsedNs = elapsed;
    // The default ease on a local move is the common tween: with both known here it pays no
    // dispatch on its ease or its kind.
    const float t = static_cast<float>(elapsed) * inverseDurationNs;
    if (kind == TweenKind::LocalMove && ease == kDefaultEase) [[likely]] {
        const float eased = EvaluateDefaultEase(t);
        const Vec3 from{start[0], start[1], start[2]};
        const Vec3 to{end[0], end[1], end[2]};
        transform->SetLocalPosition(from + (to - from) * eased);
        return;
    }
    const float eased = Evaluate(ease, t);
    if (kind == TweenKind::LocalMove || (kind == TweenKind::WorldMove && !snapping)) {
        // A world move (moving traps) goes straight to the transform as well.
        const Vec3 from{start[0], start[1], start[2]};
        const Vec3 to{end[0], end[1], end[2]};
        const Vec3 value = from + (to - from) * eased;
        if (kind == TweenKind::LocalMove) {
            transform->SetLocalPosition(value);
        } else {
            transform->SetPosition(value);
        }
    } else {
        Write(eased, false, cold);
    }
}

}  // namespace platform
