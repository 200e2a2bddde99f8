/*
 * Checks that ShapeBounds gives the same axis-aligned box as Bullet's own getAabb, bit for bit and
 * not within a tolerance. Shapes built through ShapeSlot and plain Bullet shapes go into one list
 * of pointers, which is crossed with the list of placements. The first pair that differs ends the
 * test and reports the shape's name and the placement's x.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include <BulletCollision/CollisionShapes/btConeShape.h>

#include "platform/physics/detail/ShapeBounds.h"
#include "platform/physics/detail/ShapeFitter.h"

namespace platform::detail {
namespace {

// Comparing bytes makes 0.0 and -0.0 differ, which == would not. Only x, y and z count; the fourth
// float of a btVector3 is left out.
bool SameBounds(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

// Placements of every kind the game makes: axis-aligned, turned, far out, tiny and huge.
std::vector<btTransform> Placements() {
    std::vector<btTransform> placements{
        btTransform::getIdentity(), btTransform(btQuaternion(0, 0, 0, 1), btVector3(-0.0f, 0, 0)),
        btTransform(btQuaternion(btVector3(0, 1, 0), 0.5f), btVector3(1e6f, -3, 2.5f))};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 400; ++i) {
        btQuaternion rotation(unit(random), unit(random), unit(random), unit(random));
        // A quaternion this close to zero length has no usable direction to normalize, so the list
        // may end up shorter than 403.
        if (rotation.length2() < 1e-6f)
            continue;
        rotation.normalize();
        const float reach = i % 3 == 0 ? 1e-3f : i % 3 == 1 ? 40.0f : 5e4f;
        placements.emplace_back(rotation,
                                btVector3(unit(random), unit(random), unit(random)) * reach);
    }
    return placements;
}

TEST(ShapeBounds, GivesBulletsBoxesToTheBit) {
    // The shapes as the colliders make them (margins cut down on small boxes), capsules along
    // each axis, and a shape the direct forms do not cover.
    std::vector<ShapeSlot> slots(6);
    // The loop below runs to slots.size() and indexes this array, so the two counts must stay
    // equal.
    const FittedShape fitted[] = {
        {.kind = ColliderShapeKind::Box, .halfExtents = {0.5f, 0.5f, 0.5f}},
        {.kind = ColliderShapeKind::Box, .halfExtents = {0.01f, 3.0f, 1e-4f}},
        {.kind = ColliderShapeKind::Sphere, .radius = 0.37f},
        {.kind = ColliderShapeKind::Capsule, .radius = 0.5f, .halfHeight = 0.5f},
        {.kind = ColliderShapeKind::Capsule, .radius = 0.2f, .halfHeight = 0.0f},
        {.kind = ColliderShapeKind::Box, .halfExtents = {7.0f, 0.25f, 120.0f}},
    };
    std::vector<const btCollisionShape*> shapes;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        slots[i].Make(fitted[i]);
        // These are plain pointers, so slots must neither grow nor go away while shapes is in use.
        shapes.push_back(slots[i].get());
    }
    const btCapsuleShapeX capsuleX(0.3f, 2.0f);
    const btCapsuleShapeZ capsuleZ(1.5f, 0.5f);
    const btConeShape cone(1.0f, 2.0f);
    shapes.insert(shapes.end(), {&capsuleX, &capsuleZ, &cone});

    for (const btCollisionShape* shape : shapes) {
        for (const btTransform& placement : Placements()) {
            btVector3 bulletMin, bulletMax, min, max;
            shape->getAabb(placement, bulletMin, bulletMax);
            ShapeBounds(*shape, placement, min, max);
            ASSERT_TRUE(SameBounds(min, bulletMin) && SameBounds(max, bulletMax))
                << shape->getName() << " at " << placement.getOrigin().x();
        }
    }
}

}  // namespace
}  // namespace platform::detail
