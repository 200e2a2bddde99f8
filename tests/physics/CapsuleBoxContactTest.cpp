#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "platform/loop/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/CapsuleBoxContact.h"
#include "platform/scene/Scene.h"

namespace platform::detail {
namespace {

// The character's capsule (radius 0.5, 2 high: its axis is 1 long) and a floor tile 4 x 1 x 4
// whose top face is at y = 0, with Bullet's default box margin.
struct Pair {
    btCapsuleShape capsule{0.5f, 1.0f};
    btBoxShape box{btVector3(2, 0.5f, 2)};
    btCollisionObject capsuleObject;
    btCollisionObject boxObject;

    std::optional<ContactPoint> Certain(const btTransform& capsulePlacement,
                                        const btTransform& boxPlacement, bool capsuleFirst) {
        const btCollisionObjectWrapper capsuleSide(nullptr, &capsule, &capsuleObject,
                                                   capsulePlacement, -1, -1);
        const btCollisionObjectWrapper boxSide(nullptr, &box, &boxObject, boxPlacement, -1, -1);
        return capsuleFirst ? CertainCapsuleBoxContact(capsuleSide, boxSide, kReach)
                            : CertainCapsuleBoxContact(boxSide, capsuleSide, kReach);
    }

    // What btConvexConvexAlgorithm asks of GJK for the pair in that order.
    btPointCollector Bullet(const btTransform& capsulePlacement, const btTransform& boxPlacement,
                            bool capsuleFirst) {
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver depth;
        const btConvexShape* a = capsuleFirst ? static_cast<btConvexShape*>(&capsule) : &box;
        const btConvexShape* b = capsuleFirst ? static_cast<btConvexShape*>(&box) : &capsule;
        btGjkPairDetector gjk(a, b, &simplex, &depth);
        btGjkPairDetector::ClosestPointInput input;
        const btScalar limit = a->getMargin() + b->getMargin() + kReach;
        input.m_maximumDistanceSquared = limit * limit;
        input.m_transformA = capsuleFirst ? capsulePlacement : boxPlacement;
        input.m_transformB = capsuleFirst ? boxPlacement : capsulePlacement;
        btPointCollector collector;
        gjk.getClosestPoints(input, collector, nullptr);
        return collector;
    }

    static constexpr btScalar kReach = 0.02f;  // Bullet's default breaking threshold
};

btTransform At(const btVector3& position, const btQuaternion& turn = btQuaternion::getIdentity()) {
    return btTransform(turn, position);
}

void ExpectNear(const btVector3& actual, const btVector3& expected, const char* what) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-4f) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-4f) << what;
    EXPECT_NEAR(actual.z(), expected.z(), 1e-4f) << what;
}

// Where the answer is certain it is GJK's, to GJK's own accuracy, with either shape first.
TEST(CapsuleBoxContact, CertainAnswersAreBulletsOwn) {
    const btVector3 yAxis(0, 1, 0);
    struct Case {
        const char* name;
        btTransform capsule;
        btTransform box;
    };
    const Case cases[] = {
        {"resting, overlapping by a little", At({0.3f, 0.995f, -1.2f}), At({0, -0.5f, 0})},
        {"just above, inside the breaking distance", At({0, 1.012f, 0}), At({0, -0.5f, 0})},
        {"apart, beyond what a manifold keeps", At({0, 1.2f, 0}), At({0, -0.5f, 0})},
        {"turned about its axis", At({1.0f, 0.99f, 0.5f}, btQuaternion(yAxis, 0.7f)),
         At({0, -0.5f, 0})},
        {"leaning a little", At({-0.8f, 0.99f, 0.2f}, btQuaternion(btVector3(1, 0, 0), 0.2f)),
         At({0, -0.5f, 0})},
        {"on a turned, far-away tile", At({100.2f, 4.0f, 50.3f}),
         At({100, 2.51f, 50}, btQuaternion(yAxis, 1.1f))},
    };
    Pair pair;
    for (const Case& c : cases) {
        for (const bool capsuleFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (capsuleFirst ? ", capsule first" : ", box first"));
            const std::optional<ContactPoint> certain =
                pair.Certain(c.capsule, c.box, capsuleFirst);
            const btPointCollector bullet = pair.Bullet(c.capsule, c.box, capsuleFirst);
            ASSERT_TRUE(certain.has_value());
            ASSERT_TRUE(bullet.m_hasResult);
            ExpectNear(certain->normalOnB, bullet.m_normalOnBInWorld, "normal");
            ExpectNear(certain->pointOnB, bullet.m_pointInWorld, "point");
            EXPECT_NEAR(certain->distance, bullet.m_distance, 1e-4f);
        }
    }
}

// Near an edge, lying flat, deep in, against a side face or out of reach: Bullet decides.
TEST(CapsuleBoxContact, UncertainPlacementsAreLeftToBullet) {
    const btVector3 xAxis(1, 0, 0);
    struct Case {
        const char* name;
        btTransform capsule;
    };
    const Case cases[] = {
        {"end over the rim", At({1.97f, 0.99f, 0})},
        {"end beyond the face", At({2.3f, 0.99f, 0})},
        {"lying flat", At({0, 0.49f, 0}, btQuaternion(xAxis, SIMD_HALF_PI))},
        {"sunk to the core", At({0, 0.465f, 0})},
        {"against a side face", At({2.5f, -0.5f, 0}, btQuaternion(xAxis, SIMD_HALF_PI))},
        {"below the tile", At({0, -2.0f, 0})},
        {"too far above", At({0, 1.7f, 0})},
        {"at the limit of reach", At({0, 1.555f, 0})},
    };
    Pair pair;
    for (const Case& c : cases) {
        EXPECT_FALSE(pair.Certain(c.capsule, At({0, -0.5f, 0}), true).has_value()) << c.name;
        EXPECT_FALSE(pair.Certain(c.capsule, At({0, -0.5f, 0}), false).has_value()) << c.name;
    }
}

// Through the world: a capsule body on a child object (as the character is built) stands on a
// floor of two tiles, runs across the seam between them and drops off the far end.
TEST(CapsuleBoxContact, ACapsuleBodyStandsRunsAcrossTilesAndFallsOffTheEnd) {
    constexpr float kStep = 0.02f;
    Scene scene;
    Runtime runtime{scene, {.physicsStepSeconds = kStep, .headlessFrameSeconds = kStep}};
    PhysicsWorld world{scene};
    runtime.SetPhysicsSystem(&world);
    for (const float z : {0.0f, 4.0f}) {
        GameObject& tile = scene.CreateObject("tile");
        tile.GetTransform().SetLocalPosition({0, -0.5f, z});
        tile.AddComponent<BoxCollider>().SetSize({4, 1, 4});
    }
    GameObject& runner = scene.CreateObject("runner");
    runner.GetTransform().SetLocalPosition({0, 1.5f, 0});
    RigidBody& body = runner.AddComponent<RigidBody>();
    body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = true;
    GameObject& shape = scene.CreateObject("shape", &runner.GetTransform());
    shape.GetTransform().SetLocalPosition({0, 1, 0});
    shape.AddComponent<CapsuleCollider>();  // radius 0.5, 2 high: its bottom 0 below the body

    auto step = [&](int count) {
        for (int i = 0; i < count; ++i)
            runtime.StepFrame();
    };
    step(100);
    EXPECT_NEAR(runner.GetTransform().Position().y, 0.0f, 0.01f);
    // Running (no friction in the way: the game's character slides).
    float lowest = 1.0f;
    float highest = -1.0f;
    while (runner.GetTransform().Position().z < 5.5f) {
        body.SetVelocity({0, body.Velocity().y, 3});
        step(1);
        lowest = std::min(lowest, runner.GetTransform().Position().y);
        highest = std::max(highest, runner.GetTransform().Position().y);
        ASSERT_LT(runtime.GetClock().Time(), 10.0) << "the body did not get across";
    }
    EXPECT_GT(lowest, -0.01f);  // no sinking at the seam
    EXPECT_LT(highest, 0.01f);  // and no bump
    for (int i = 0; i < 150; ++i) {
        body.SetVelocity({0, body.Velocity().y, 3});
        step(1);
    }
    EXPECT_LT(runner.GetTransform().Position().y, -1.0f);  // off the end at z = 6
}

}  // namespace
}  // namespace platform::detail
