/*
 * Stores the box's edge lengths, reports changes through the base class and describes the shape.
 */
#include "platform/physics/BoxCollider.h"

namespace platform {

void BoxCollider::SetSize(const Vec3& size) {
    size_ = size;
    ShapeChanged();
}

ColliderShape BoxCollider::Shape() const {
    return {.kind = ColliderShapeKind::Box, .center = Center(), .size = size_};
}

}  // namespace platform
