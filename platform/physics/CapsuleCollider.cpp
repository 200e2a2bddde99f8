/*
 * Keeps the capsule's radius and height as given, even when they conflict, and reports each change
 * through the base class.
 */
#include "platform/physics/CapsuleCollider.h"

namespace platform {

void CapsuleCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    height_ = height;
    ShapeChanged();
}

ColliderShape CapsuleCollider::Shape() const {
    return {.kind = ColliderShapeKind::Capsule,
            .center = Center(),
            .radius = radius_,
            .height = height_};
}

}  // namespace platform
