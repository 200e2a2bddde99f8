/*
 * Turns a collider's sizes and its object's scale into world-unit dimensions, builds a Bullet
 * shape from them in the slot's own storage, and tests points against the same dimensions.
 * FitShape comes first: its result feeds ShapeSlot::Make, ResizeShape and ContainsPoint, which
 * rely on its lower bounds and do not check again. Make ends in ResizeShape, so a new shape and a
 * resized one get their final dimensions and margin from the same code.
 */
#include "platform/physics/detail/ShapeFitter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace platform::detail {

namespace {

// NaN fails every comparison, so it lands on the minimum too.
btScalar AtLeastMinimum(float value) {
    return value >= kMinimumExtent ? value : kMinimumExtent;
}

// Bullet's default margin, cut down for small boxes: a box's margin lies inside its half
// extents and must not exceed them.
btScalar BoxMargin(const btVector3& halfExtents) {
    // Half extents (1, 1, 0.05) give min(0.04, 0.025) = 0.025, which leaves a core 0.025 thick on
    // z instead of 0.01.
    return std::min(btScalar(0.04f), btScalar(0.5f) * halfExtents[halfExtents.minAxis()]);
}

}  // namespace

FittedShape FitShape(const ColliderShape& shape, const Vec3& scale) {
    const Vec3 s{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    FittedShape fitted;
    fitted.kind = shape.kind;
    switch (shape.kind) {
        case ColliderShapeKind::Box:
            fitted.halfExtents = {AtLeastMinimum(0.5f * std::fabs(shape.size.x) * s.x),
                                  AtLeastMinimum(0.5f * std::fabs(shape.size.y) * s.y),
                                  AtLeastMinimum(0.5f * std::fabs(shape.size.z) * s.z)};
            break;
        case ColliderShapeKind::Sphere:
            // A sphere cannot stretch per axis, so the largest scale wins: radius 0.5 at scale (1,
            // 3, 2) becomes 1.5.
            fitted.radius = AtLeastMinimum(std::fabs(shape.radius) * std::max({s.x, s.y, s.z}));
            break;
        case ColliderShapeKind::Capsule: {
            fitted.radius = AtLeastMinimum(std::fabs(shape.radius) * std::max(s.x, s.z));
            const float halfLength = 0.5f * std::fabs(shape.height) * s.y;
            // The height includes the caps, so the radius comes off. Radius 0.5 and height 2 at
            // scale (1, 2, 1) give half length 2 and half height 1.5. A capsule too short for its
            // caps, or a NaN length, gets 0 and acts as a sphere.
            fitted.halfHeight = halfLength > fitted.radius ? halfLength - fitted.radius : 0.0f;
            break;
        }
    }
    return fitted;
}

void ShapeSlot::Make(const FittedShape& fitted) {
    Reset();
    switch (fitted.kind) {
        case ColliderShapeKind::Box:
            shape_ = new (storage_) btBoxShape(fitted.halfExtents);
            break;
        case ColliderShapeKind::Sphere:
            shape_ = new (storage_) btSphereShape(fitted.radius);
            break;
        case ColliderShapeKind::Capsule:
            shape_ = new (storage_) btCapsuleShape(fitted.radius, 2.0f * fitted.halfHeight);
            break;
    }
    ResizeShape(*shape_, fitted);
}

void ShapeSlot::Reset() {
    if (shape_ != nullptr) {
        // The storage belongs to the slot, so only the destructor runs and nothing is freed.
        // Nulling the pointer makes a repeated Reset harmless.
        shape_->~btConvexInternalShape();
        shape_ = nullptr;
    }
}

void ResizeShape(btConvexInternalShape& shape, const FittedShape& fitted) {
    // Dimensions are written directly rather than through setLocalScaling, which divides by the
    // previous scaling and drifts when a shape is resized every frame.
    switch (fitted.kind) {
        case ColliderShapeKind::Box: {
            const btScalar margin = BoxMargin(fitted.halfExtents);
            // The qualified call skips the box's own setMargin, which would adjust dimensions
            // about to be overwritten. The core is stored without its margin: half extent 1 is
            // kept as 0.96 plus 0.04.
            shape.btConvexInternalShape::setMargin(margin);
            shape.setImplicitShapeDimensions(fitted.halfExtents -
                                             btVector3(margin, margin, margin));
            break;
        }
        case ColliderShapeKind::Sphere:
            static_cast<btSphereShape&>(shape).setUnscaledRadius(fitted.radius);
            break;
        case ColliderShapeKind::Capsule:
            // Up axis y: dimensions are (radius, half height, radius); the whole radius is margin.
            shape.setImplicitShapeDimensions({fitted.radius, fitted.halfHeight, fitted.radius});
            shape.btConvexInternalShape::setMargin(fitted.radius);
            break;
    }
}

bool ContainsPoint(const FittedShape& fitted, const btVector3& p) {
    switch (fitted.kind) {
        case ColliderShapeKind::Box:
            return std::fabs(p.x()) < fitted.halfExtents.x() &&
                   std::fabs(p.y()) < fitted.halfExtents.y() &&
                   std::fabs(p.z()) < fitted.halfExtents.z();
        case ColliderShapeKind::Sphere:
            return p.length2() < fitted.radius * fitted.radius;
        case ColliderShapeKind::Capsule: {
            // The nearest point on the capsule's axis. With radius 0.5 and half height 1, the
            // point (0, 1.4, 0) clamps to y = 1 and is 0.4 away: inside. The clamp needs a half
            // height that is not negative, as FitShape gives.
            const btScalar y = std::clamp(p.y(), -fitted.halfHeight, fitted.halfHeight);
            return (p - btVector3(0, y, 0)).length2() < fitted.radius * fitted.radius;
        }
    }
    return false;
}

}  // namespace platform::detail
