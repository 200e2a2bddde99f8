#include "platform/tween/TweenData.h"

#include <cmath>

#include "platform/scene/Scene.h"

namespace platform {

namespace {

Vec3 LoadVec3(const float (&v)[4]) {
    return {v[0], v[1], v[2]};
}
Quat LoadQuat(const float (&v)[4]) {
    return {v[0], v[1], v[2], v[3]};
}
void Store(float (&v)[4], const Vec3& value) {
    v[0] = value.x;
    v[1] = value.y;
    v[2] = value.z;
}
void Store(float (&v)[4], const Quat& value) {
    v[0] = value.x;
    v[1] = value.y;
    v[2] = value.z;
    v[3] = value.w;
}
Vec3 Snapped(const Vec3& v) {
    return {std::round(v.x), std::round(v.y), std::round(v.z)};
}

}  // namespace

bool TweenData::Start(const Scene& scene) {
    GameObject* object = scene.Resolve(target);
    if (object == nullptr)
        return false;
    const Transform& transform = object->GetTransform();
    switch (kind) {
        case TweenKind::LocalMove:
            Store(start, transform.LocalPosition());
            break;
        case TweenKind::LocalMoveX:
            start[0] = transform.LocalPosition().x;
            break;
        case TweenKind::WorldMove:
            Store(start, transform.Position());
            break;
        case TweenKind::LocalScale:
            Store(start, transform.LocalScale());
            break;
        case TweenKind::LookAt: {
            // The facing is decided once, from where the object stands when the tween starts, so
            // a move joined to the turn does not make it chase a moving direction.
            const Quat from = transform.Rotation();
            const Vec3 direction = LoadVec3(end) - transform.Position();
            const Quat to =
                direction.LengthSquared() > 1e-12f ? Quat::LookRotation(direction) : from;
            Store(start, from);
            Store(end, to);
            break;
        }
    }
    elapsedNs = 0;
    state = TweenState::Playing;
    return true;
}

void TweenData::Write(Transform& transform, float eased, bool done) {
    switch (kind) {
        case TweenKind::LocalMove:
        case TweenKind::WorldMove:
        case TweenKind::LocalScale: {
            const Vec3 from = LoadVec3(start);
            const Vec3 to = LoadVec3(end);
            const Vec3 value = done ? to : from + (to - from) * eased;
            if (kind == TweenKind::LocalMove) {
                transform.SetLocalPosition(value);
            } else if (kind == TweenKind::LocalScale) {
                transform.SetLocalScale(value);
            } else {
                transform.SetPosition(snapping ? Snapped(value) : value);
            }
            break;
        }
        case TweenKind::LocalMoveX: {
            Vec3 position = transform.LocalPosition();
            position.x = done ? end[0] : start[0] + (end[0] - start[0]) * eased;
            transform.SetLocalPosition(position);
            break;
        }
        case TweenKind::LookAt:
            transform.SetRotation(done ? LoadQuat(end)
                                       : Nlerp(LoadQuat(start), LoadQuat(end), eased));
            break;
    }
}

}  // namespace platform
