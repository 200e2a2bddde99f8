#pragma once

// World bounds of the convex shapes the colliders use, without Bullet's virtual getAabb. Private
// to the physics module.

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btTransform.h>

namespace platform::detail {

// What shape.getAabb(placement, ...) gives, to the bit: for a box, a capsule and a sphere the
// same arithmetic as Bullet's, in the same order, with the shape read through its fields; any
// other shape asks Bullet. Moving colliders have their boxes worked out every step, and the
// call through the shape's table, into Bullet's library, cost as much as the arithmetic.
inline void ShapeBounds(const btCollisionShape& shape, const btTransform& placement,
                        btVector3& aabbMin, btVector3& aabbMax) {
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto& box = static_cast<const btBoxShape&>(shape);
            btTransformAabb(box.getHalfExtentsWithoutMargin(), box.getMarginNV(), placement,
                            aabbMin, aabbMax);
            return;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            const btScalar radius = capsule.getRadius();
            btVector3 halfExtents(radius, radius, radius);
            halfExtents[capsule.getUpAxis()] = radius + capsule.getHalfHeight();
            const btMatrix3x3 absolute = placement.getBasis().absolute();
            const btVector3 extent = halfExtents.dot3(absolute[0], absolute[1], absolute[2]);
            aabbMin = placement.getOrigin() - extent;
            aabbMax = placement.getOrigin() + extent;
            return;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const btScalar radius = static_cast<const btSphereShape&>(shape).getRadius();
            const btVector3 extent(radius, radius, radius);
            aabbMin = placement.getOrigin() - extent;
            aabbMax = placement.getOrigin() + extent;
            return;
        }
        default:
            shape.getAabb(placement, aabbMin, aabbMax);
            return;
    }
}

}  // namespace platform::detail
