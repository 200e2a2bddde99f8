/*
 * Keeps a sphere's radius, reports each write through ShapeChanged and builds its ColliderShape on
 * request.
 */
#include "platform/physics/SphereCollider.h"

namespace platform {

void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

ColliderShape SphereCollider::Shape() const {
    return {.kind = ColliderShapeKind::Sphere, .center = Center(), .radius = radius_};
}

}  // namespace platform
