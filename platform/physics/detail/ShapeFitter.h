#pragma once

#include <algorithm>
#include <cstddef>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexInternalShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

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

// Room for one Bullet shape of any fitted kind, made in place: a collider's shape lives in its
// record rather than in a heap block of its own (a level makes tens of thousands at once).
class ShapeSlot {
  public:
    ShapeSlot() = default;
    ShapeSlot(const ShapeSlot&) = delete;
    ShapeSlot& operator=(const ShapeSlot&) = delete;
    ~ShapeSlot() { Reset(); }

    // A shape of the fitted size, in place of the one there.
    void Make(const FittedShape& fitted);
    void Reset();

    btConvexInternalShape* get() const { return shape_; }
    btConvexInternalShape& operator*() const { return *shape_; }
    btConvexInternalShape* operator->() const { return shape_; }
    explicit operator bool() const { return shape_ != nullptr; }

  private:
    static constexpr std::size_t kBytes =
        std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape)});
    static constexpr std::size_t kAlign =
        std::max({alignof(btBoxShape), alignof(btSphereShape), alignof(btCapsuleShape)});
    alignas(kAlign) std::byte storage_[kBytes];
    btConvexInternalShape* shape_ = nullptr;
};

// A resize in place (same kind) that keeps the shape's identity, so bodies and compounds that
// use it need no rebuild.
void ResizeShape(btConvexInternalShape& shape, const FittedShape& fitted);

// Whether a point in the shape's local frame lies strictly inside it.
bool ContainsPoint(const FittedShape& fitted, const btVector3& localPoint);

}  // namespace platform::detail
