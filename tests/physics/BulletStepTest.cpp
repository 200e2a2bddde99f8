#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/detail/SingleChildCompound.h"
#include "platform/physics/detail/WorldState.h"

namespace platform::detail {
namespace {

// The world the game steps, with each pass in full.
class FullPassWorld final : public KinematicAwareWorld {
  public:
    template <class... Args>
    explicit FullPassWorld(Args&&... args) : KinematicAwareWorld(std::forward<Args>(args)...) {
        fullPasses_ = true;
    }
};

// A small scene stepped either as the game steps it or with Bullet's own compound algorithm,
// solver and every pass in full: a runner (one capsule, turning locked) landing on a floor tile
// and sliding off it onto a lower one of two tiles, over their seam and off the end, a tilted box
// spun as it falls, which tumbles, and a body of two parts; all three start in the air.
struct Scene {
    explicit Scene(bool ours) {
        if (ours)
            singleChild.Register(dispatcher);
        if (ours) {
            world = std::make_unique<KinematicAwareWorld>(&dispatcher, &broadphase, &ourSolver,
                                                          &configuration);
        } else {
            world = std::make_unique<FullPassWorld>(&dispatcher, &broadphase, &bulletsSolver,
                                                    &configuration);
        }
        world->setGravity(btVector3(0, -9.81f, 0));
        Add(0, Box(btVector3(3, 0.5f, 3)), btTransform::getIdentity(), {0, -0.5f, 0});
        Add(0, Box(btVector3(10, 0.5f, 5)), btTransform::getIdentity(), {0, -4.5f, 0});
        Add(0, Box(btVector3(10, 0.5f, 5)), btTransform::getIdentity(), {0, -4.5f, 10});

        auto* capsule = Keep(std::make_unique<btCapsuleShape>(0.4f, 1.0f));
        runner =
            Add(1, Compound({{capsule, btTransform(btQuaternion::getIdentity(), {0, 0.9f, 0})}}),
                btTransform::getIdentity(), {0, 0.01f, 0});
        runner->setAngularFactor(btVector3(0, 0, 0));
        runner->setDamping(0, 0.3f);
        runner->setActivationState(DISABLE_DEACTIVATION);

        auto* cube = Box(btVector3(0.3f, 0.3f, 0.3f));
        btRigidBody* tumbler = Add(2, Compound({{cube, btTransform::getIdentity()}}),
                                   btTransform::getIdentity(), {1.5f, 2.0f, 0});
        tumbler->setDamping(0.2f, 0.2f);
        tumbler->getWorldTransform().setRotation(
            btQuaternion(btVector3(1, 0, 1).normalized(), 0.5f));

        // A kinematic step under the body of two parts.
        btRigidBody* step =
            Add(0, Compound({{Box(btVector3(0.6f, 0.2f, 0.6f)), btTransform::getIdentity()}}),
                btTransform::getIdentity(), {-1.5f, 0.2f, 0});
        step->setCollisionFlags(step->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        step->setActivationState(DISABLE_DEACTIVATION);
        static_cast<KinematicAwareWorld&>(*world).MarkBoxStale(*step);

        auto* ball = Keep(std::make_unique<btSphereShape>(0.25f));
        Add(1,
            Compound({{cube, btTransform::getIdentity()},
                      {ball, btTransform(btQuaternion::getIdentity(), {0.5f, 0, 0})}}),
            btTransform::getIdentity(), {-1.5f, 1.5f, 0});
    }

    ~Scene() {
        for (auto& body : bodies)
            world->removeRigidBody(body.get());
    }

    btCollisionShape* Keep(std::unique_ptr<btCollisionShape> shape) {
        shapes.push_back(std::move(shape));
        return shapes.back().get();
    }
    btCollisionShape* Box(const btVector3& half) {
        return Keep(std::make_unique<btBoxShape>(half));
    }
    btCollisionShape* Compound(std::vector<std::pair<btCollisionShape*, btTransform>> children) {
        auto compound = std::make_unique<btCompoundShape>(false);
        for (auto& [shape, placement] : children)
            compound->addChildShape(placement, shape);
        return Keep(std::move(compound));
    }
    btRigidBody* Add(btScalar mass, btCollisionShape* shape, const btTransform& placement,
                     const btVector3& position) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = btTransform(placement.getRotation(), position);
        info.m_friction = 0.5f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world->addRigidBody(bodies.back().get());
        return bodies.back().get();
    }

    // Runs at 3 units a second along z while it can, as the character does; the box is spun
    // while it falls.
    void Step(int step) {
        runner->setLinearVelocity(btVector3(0, runner->getLinearVelocity().y(), 3));
        if (step < 10)
            bodies[4]->applyTorque(btVector3(0.05f, 0, 0.02f));
        world->stepSimulation(0.02f, 0, 0.02f);
    }

    btDefaultCollisionConfiguration configuration;
    SingleChildCompound singleChild;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    ContactSolver ourSolver;
    btSequentialImpulseConstraintSolver bulletsSolver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btRigidBody* runner = nullptr;
};

bool SameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

// The step's shorter paths are Bullet's own answers to the bit: every body's placement and
// velocities, and the contacts, step by step through landing, sliding, falling off and
// tumbling.
TEST(BulletStep, ShortPathsKeepBulletsResultsToTheBit) {
    Scene ours(true);
    Scene bullets(false);
    int touching = 0;
    for (int step = 0; step < 300; ++step) {
        ours.Step(step);
        bullets.Step(step);
        ASSERT_EQ(ours.dispatcher.getNumManifolds(), bullets.dispatcher.getNumManifolds())
            << "step " << step;
        for (int m = 0; m < ours.dispatcher.getNumManifolds(); ++m) {
            const int contacts = ours.dispatcher.getManifoldByIndexInternal(m)->getNumContacts();
            ASSERT_EQ(contacts, bullets.dispatcher.getManifoldByIndexInternal(m)->getNumContacts())
                << "step " << step;
            touching += contacts > 0;
        }
        for (std::size_t i = 0; i < ours.bodies.size(); ++i) {
            const btRigidBody& a = *ours.bodies[i];
            const btRigidBody& b = *bullets.bodies[i];
            const btTransform& pa = a.getWorldTransform();
            const btTransform& pb = b.getWorldTransform();
            ASSERT_TRUE(SameBits(pa.getOrigin(), pb.getOrigin()) &&
                        SameBits(pa.getBasis()[0], pb.getBasis()[0]) &&
                        SameBits(pa.getBasis()[1], pb.getBasis()[1]) &&
                        SameBits(pa.getBasis()[2], pb.getBasis()[2]))
                << "body " << i << " placement, step " << step;
            ASSERT_TRUE(SameBits(a.getLinearVelocity(), b.getLinearVelocity()))
                << "body " << i << " velocity, step " << step;
            ASSERT_TRUE(SameBits(a.getAngularVelocity(), b.getAngularVelocity()))
                << "body " << i << " angular velocity, step " << step;
            ASSERT_EQ(a.getIslandTag(), b.getIslandTag()) << "body " << i << ", step " << step;
            ASSERT_EQ(a.getCompanionId(), b.getCompanionId()) << "body " << i << ", step " << step;
            ASSERT_EQ(a.getActivationState(), b.getActivationState())
                << "body " << i << ", step " << step;
            ASSERT_EQ(a.getHitFraction(), b.getHitFraction()) << "body " << i << ", step " << step;
        }
        const btSolverAnalyticsData& sa = ours.ourSolver.m_analyticsData;
        const btSolverAnalyticsData& sb = bullets.bulletsSolver.m_analyticsData;
        ASSERT_EQ(sa.m_numSolverCalls, sb.m_numSolverCalls) << "step " << step;
        ASSERT_EQ(sa.m_numIterationsUsed, sb.m_numIterationsUsed) << "step " << step;
        ASSERT_EQ(std::memcmp(&sa.m_remainingLeastSquaresResidual,
                              &sb.m_remainingLeastSquaresResidual, sizeof(double)),
                  0)
            << "step " << step;
    }
    // The scene did what it is for: contacts all along, the runner fell off, the box turned.
    EXPECT_GT(touching, 300);
    EXPECT_LT(ours.runner->getWorldTransform().getOrigin().y(), -5.0f);
    EXPECT_GT(ours.bodies[4]->getWorldTransform().getRotation().getAngle(), 0.1f);
    EXPECT_GT(ours.bodies[6]->getWorldTransform().getOrigin().y(), 0.3f);  // on the step
}

}  // namespace
}  // namespace platform::detail
