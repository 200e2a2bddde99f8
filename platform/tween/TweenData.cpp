/*
 * Captures a tween's start value from its target's transform, then writes interpolated values back
 * to it. Start has to succeed before Write runs, because Write uses the captured values and
 * dereferences the transform without checking it. AdvanceTo calls Write for each kind except
 * LocalMove, which it handles itself.
 */
#include "platform/tween/TweenData.h"

#include <cmath>

namespace platform {

namespace {

Vec3 LoadVec3(const float (&v)[3]) {
    return {v[0], v[1], v[2]};
}
Quat LoadQuat(const float (&v)[3], float w) {
    return {v[0], v[1], v[2], w};
}
void Store(float (&v)[3], const Vec3& value) {
    v[0] = value.x;
    v[1] = value.y;
    v[2] = value.z;
}
void Store(float (&v)[3], float& w, const Quat& value) {
    v[0] = value.x;
    v[1] = value.y;
    v[2] = value.z;
    w = value.w;
}
// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
Vec3 Snapped(const Vec3& v) {
    return {std::round(v.x), std::round(v.y), std::round(v.z)};
}

}  // namespace

bool TweenData::Start(TweenColdData& cold) {
    if (transform == nullptr)
        return false;
    const Transform& target = *transform;
    switch (kind) {
        case TweenKind::LocalMove:
            Store(start, target.LocalPosition());
            break;
        case TweenKind::LocalMoveX:
            // The other two elements keep what the pooled slot last held; Write reads just
            // start[0] for this kind.
            start[0] = target.LocalPosition().x;
            break;
        case TweenKind::WorldMove:
            Store(start, target.Position());
            break;
        case TweenKind::LocalScale:
            Store(start, target.LocalScale());
            break;
        case TweenKind::LookAt: {
            // The facing is decided once, from where the object stands when the tween starts, so
            // a move joined to the turn does not make it chase a moving direction.
            const Quat from = target.Rotation();
            const Vec3 direction = LoadVec3(end) - target.Position();
            // Closer than about 1e-6 units there is no usable direction, so the object keeps its
            // rotation for the whole tween.
            const Quat to =
                direction.LengthSquared() > 1e-12f ? Quat::LookRotation(direction) : from;
            Store(start, cold.startW, from);
            // This replaces the world point in `end`, so a second Start would take rotation
            // components for a point.
            Store(end, cold.endW, to);
            break;
        }
    }
    elapsedNs = 0;
    state = TweenState::Playing;
    return true;
}

void TweenData::Write(float eased, bool done, const TweenColdData& cold) {
    Transform& target = *transform;
    switch (kind) {
        case TweenKind::LocalMove:
        case TweenKind::WorldMove:
        case TweenKind::LocalScale: {
            const Vec3 from = LoadVec3(start);
            const Vec3 to = LoadVec3(end);
            const Vec3 value = done ? to : from + (to - from) * eased;
            if (kind == TweenKind::LocalMove) {
                target.SetLocalPosition(value);
            } else if (kind == TweenKind::LocalScale) {
                target.SetLocalScale(value);
            } else {
                // Rounding touches just the written value, so errors do not build up; an end of
                // 2.6 lands on 3.
                target.SetPosition(snapping ? Snapped(value) : value);
            }
            break;
        }
        case TweenKind::LocalMoveX: {
            // Read afresh on each write, so y and z changes made since the last one survive.
            Vec3 position = target.LocalPosition();
            position.x = done ? end[0] : start[0] + (end[0] - start[0]) * eased;
            target.SetLocalPosition(position);
            break;
        }
        case TweenKind::LookAt:
            target.SetRotation(
                done ? LoadQuat(end, cold.endW)
                     : Nlerp(LoadQuat(start, cold.startW), LoadQuat(end, cold.endW), eased));
            break;
    }
}

}  // namespace platform
