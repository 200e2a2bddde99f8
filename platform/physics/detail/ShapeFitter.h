#pragma once

#include <memory>

#include <BulletCollision/CollisionShapes/btConvexInternalShape.h>

#include "platform/physics/ColliderShape.h"

namespace platform::detail {

// A collider's shape in world units: the designer's sizes times the object's lossy scale.
struct FittedShape {
    ColliderShapeKind kind = ColliderShapeKind::Box;
    btVector3 halfExtents{0.5f, 0.5f, 0.5f};  // box
    btScalar radius = 0.5f;                   // sphere, capsule
    btScalar halfHeight = 0.5f;               // capsule: half the cylinder between the caps

    bool operator==(const FittedShape& o) const {
        return kind == o.kind && halfExtents == o.halfExtents && radius == o.radius &&
               halfHeight == o.halfHeight;
    }
};

// Fits `shape` to `scale` (absolute values; every extent at least kMinimumExtent, NaN included).
FittedShape FitShape(const ColliderShape& shape, const Vec3& scale);
inline constexpr btScalar kMinimumExtent = 1e-4f;

// A Bullet shape of the fitted size, and a resize in place (same kind) that keeps the shape's
// identity, so bodies and compounds that use it need no rebuild.
std::unique_ptr<btConvexInternalShape> MakeShape(const FittedShape& fitted);
void ResizeShape(btConvexInternalShape& shape, const FittedShape& fitted);

// Whether a point in the shape's local frame lies strictly inside it.
bool ContainsPoint(const FittedShape& fitted, const btVector3& localPoint);

}  // namespace platform::detail
