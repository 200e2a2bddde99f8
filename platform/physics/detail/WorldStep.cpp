#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "platform/compat/BitCast.h"
#include "platform/math/FloatMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/BulletMath.h"
#include "platform/physics/detail/WorldState.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"

namespace platform::detail {

namespace {

bool IsPlusZero(const btVector3& v) {
    return BitCast<std::uint32_t>(v.x()) == 0 && BitCast<std::uint32_t>(v.y()) == 0 &&
           BitCast<std::uint32_t>(v.z()) == 0;
}

// Bullet damps as v *= (1 - d)^dt; the fields ask for v *= 1 / (1 + drag * dt) per step.
float DampingFor(float drag, float stepSeconds) {
    if (!(drag > 0.0f) || !(stepSeconds > 0.0f))
        return 0.0f;
    const double perStep = 1.0 / (1.0 + static_cast<double>(drag) * stepSeconds);
    const double damping = 1.0 - std::pow(perStep, 1.0 / stepSeconds);
    return static_cast<float>(std::clamp(damping, 0.0, 1.0));
}

// btTransformUtil::integrateTransform (the exponential map), with the game's sine and cosine.
// The turn is a function of the rotation, the angular velocity and the step alone: `memo`
// keeps the last one worked out, which a body that does not turn (the character) meets again
// in every pass of every step.
void IntegrateTransform(const btTransform& current, const btVector3& linearVelocity,
                        const btVector3& angularVelocity, btScalar timeStep, btTransform& predicted,
                        TurnMemo& memo, bool useMemo) {
    predicted.setOrigin(current.getOrigin() + linearVelocity * timeStep);
    if (useMemo && memo.known && SameBits(memo.from, current.getBasis()) &&
        SameBits(memo.angularVelocity, angularVelocity) &&
        BitCast<std::uint32_t>(memo.timeStep) == BitCast<std::uint32_t>(timeStep)) {
        predicted.setBasis(memo.to);
        return;
    }
    const btScalar angle2 = angularVelocity.length2();
    btScalar angle = 0;
    if (angle2 > SIMD_EPSILON)
        angle = btSqrt(angle2);
    const btScalar maxAngle = btScalar(0.5) * SIMD_HALF_PI;
    if (angle * timeStep > maxAngle)
        angle = maxAngle / timeStep;
    btVector3 axis;
    if (angle < btScalar(0.001)) {
        axis = angularVelocity *
               (btScalar(0.5) * timeStep -
                (timeStep * timeStep * timeStep) * btScalar(0.020833333333) * angle * angle);
    } else {
        axis = angularVelocity * (Sin(btScalar(0.5) * angle * timeStep) / angle);
    }
    const btQuaternion turn(axis.x(), axis.y(), axis.z(), Cos(angle * timeStep * btScalar(0.5)));
    btQuaternion rotation = turn * current.getRotation();
    rotation.safeNormalize();
    if (rotation.length2() > SIMD_EPSILON) {
        predicted.setRotation(rotation);
    } else {
        predicted.setBasis(current.getBasis());
    }
    memo.known = true;
    memo.from = current.getBasis();
    memo.angularVelocity = angularVelocity;
    memo.timeStep = timeStep;
    memo.to = predicted.getBasis();
}

bool InUnitRange(btScalar damping) {
    return damping >= 0 && damping <= 1;
}

// Whether btRigidBody::applyDamping would leave both velocities as they are: it multiplies
// each by (1 - damping)^timeStep, which is exactly 1 with no damping, and a number from 0 to
// 1 that leaves a velocity of +0 at +0 otherwise. (The bodies here are made without Bullet's
// additional damping, which could change the velocities after that.)
bool DampingChangesNothing(const btRigidBody& body, btScalar timeStep) {
    if (!(timeStep > 0) || !std::isfinite(timeStep))
        return false;
    const btScalar linear = body.getLinearDamping();
    const btScalar angular = body.getAngularDamping();
    return (linear == 0 || (IsPlusZero(body.getLinearVelocity()) && InUnitRange(linear))) &&
           (angular == 0 || (IsPlusZero(body.getAngularVelocity()) && InUnitRange(angular)));
}

}  // namespace

bool KinematicAwareWorld::BulletIntegratesThisStep() const {
    if (stepping_)
        return bulletIntegrates_;
    if (m_applySpeculativeContactRestitution)
        return true;
    if (!getDispatchInfo().m_useContinuous)
        return false;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0)
            return true;
    }
    return false;
}

void KinematicAwareWorld::PrepareStep() {
    const bool continuous = getDispatchInfo().m_useContinuous;
    if (listsHold_ && !anyMarked_ && continuous == listsContinuous_) {
        bulletIntegrates_ = m_applySpeculativeContactRestitution || listsFoundMotionThreshold_;
        return;
    }
    simulated_.clear();
    boxCandidates_.clear();
    kinematicMoved_.clear();
    bool foundMotionThreshold = false;
    bool kinematicListed = false;
    objectsAreBodies_ = m_collisionObjects.size() == m_nonStaticRigidBodies.size();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (objectsAreBodies_ && m_collisionObjects[i] != body)
            objectsAreBodies_ = false;
        if (continuous && body->getCcdSquareMotionThreshold() != 0)
            foundMotionThreshold = true;
        if (!body->isKinematicObject()) {
            simulated_.push_back(body);
            boxCandidates_.push_back(body);
            continue;
        }
        const int state = body->getActivationState();
        const int stale = body->getUserIndex3();
        if (state != DISABLE_DEACTIVATION) {
            simulated_.push_back(body);
            kinematicListed = true;
        }
        if ((stale & kBoxStale) != 0) {
            boxCandidates_.push_back(body);
            kinematicListed = true;
        }
        if (state != ISLAND_SLEEPING && (stale & kVelocityStale) != 0) {
            kinematicMoved_.push_back(body);
            kinematicListed = true;
        }
    }
    bulletIntegrates_ = m_applySpeculativeContactRestitution || foundMotionThreshold;
    listsHold_ = !kinematicListed;
    anyMarked_ = false;
    listsContinuous_ = continuous;
    listsFoundMotionThreshold_ = foundMotionThreshold;
}

void KinematicAwareWorld::addRigidBody(btRigidBody* body) {
    listsHold_ = false;
    btDiscreteDynamicsWorld::addRigidBody(body);
}

void KinematicAwareWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    listsHold_ = false;
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
}

void KinematicAwareWorld::removeRigidBody(btRigidBody* body) {
    listsHold_ = false;
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void KinematicAwareWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
    listsHold_ = false;
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
}

void KinematicAwareWorld::removeCollisionObject(btCollisionObject* object) {
    listsHold_ = false;
    btDiscreteDynamicsWorld::removeCollisionObject(object);
}

int KinematicAwareWorld::stepSimulation(btScalar timeStep, int maxSubSteps,
                                        btScalar fixedTimeStep) {
    PrepareStep();
    stepping_ = true;
    struct Done {
        bool& stepping;
        ~Done() { stepping = false; }
    } done{stepping_};
    return btDiscreteDynamicsWorld::stepSimulation(timeStep, maxSubSteps, fixedTimeStep);
}

void KinematicAwareWorld::applyGravity() {
    if (!stepping_) {
        btDiscreteDynamicsWorld::applyGravity();
        return;
    }
    for (btRigidBody* body : simulated_) {
        if (body->isActive())
            body->applyGravity();
    }
}

void KinematicAwareWorld::clearForces() {
    if (!stepping_) {
        btDiscreteDynamicsWorld::clearForces();
        return;
    }
    for (btRigidBody* body : simulated_)
        body->clearForces();
}

void KinematicAwareWorld::updateActivationState(btScalar timeStep) {
    if (!stepping_) {
        btDiscreteDynamicsWorld::updateActivationState(timeStep);
        return;
    }
    // Bullet's pass, body by body.
    for (btRigidBody* body : simulated_) {
        body->updateDeactivation(timeStep);
        if (body->wantsSleeping()) {
            if (body->isStaticOrKinematicObject()) {
                body->setActivationState(ISLAND_SLEEPING);
            } else {
                if (body->getActivationState() == ACTIVE_TAG)
                    body->setActivationState(WANTS_DEACTIVATION);
                if (body->getActivationState() == ISLAND_SLEEPING) {
                    body->setAngularVelocity(btVector3(0, 0, 0));
                    body->setLinearVelocity(btVector3(0, 0, 0));
                }
            }
        } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
            body->setActivationState(ACTIVE_TAG);
        }
    }
}

void KinematicAwareWorld::predictUnconstraintMotion(btScalar timeStep) {
    if (BulletIntegratesThisStep()) {
        btDiscreteDynamicsWorld::predictUnconstraintMotion(timeStep);
        return;
    }
    if (turnMemos_.size() < static_cast<std::size_t>(m_collisionObjects.size()))
        turnMemos_.resize(m_collisionObjects.size());
    auto predict = [&](btRigidBody* body) {
        if (body->isStaticOrKinematicObject())
            return;
        if (fullPasses_ || !DampingChangesNothing(*body, timeStep))
            body->applyDamping(timeStep);
        IntegrateTransform(body->getWorldTransform(), body->getLinearVelocity(),
                           body->getAngularVelocity(), timeStep,
                           body->getInterpolationWorldTransform(),
                           turnMemos_[body->getWorldArrayIndex()], !fullPasses_);
    };
    if (stepping_) {
        for (btRigidBody* body : simulated_)
            predict(body);
    } else {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            predict(m_nonStaticRigidBodies[i]);
    }
}

void KinematicAwareWorld::integrateTransforms(btScalar timeStep) {
    if (BulletIntegratesThisStep()) {
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
        return;
    }
    if (turnMemos_.size() < static_cast<std::size_t>(m_collisionObjects.size()))
        turnMemos_.resize(m_collisionObjects.size());
    btTransform predicted;
    auto integrate = [&](btRigidBody* body) {
        body->setHitFraction(1.f);
        if (!body->isActive() || body->isStaticOrKinematicObject())
            return;
        IntegrateTransform(body->getWorldTransform(), body->getLinearVelocity(),
                           body->getAngularVelocity(), timeStep, predicted,
                           turnMemos_[body->getWorldArrayIndex()], !fullPasses_);
        body->proceedToTransform(predicted);
    };
    if (stepping_) {
        for (btRigidBody* body : simulated_)
            integrate(body);
    } else {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            integrate(m_nonStaticRigidBodies[i]);
    }
}

void KinematicAwareWorld::createPredictiveContacts(btScalar timeStep) {
    if (BulletIntegratesThisStep()) {
        btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        return;
    }
    // Releasing none of none, and clearing an array that never held any, changes nothing.
    if (fullPasses_ || m_predictiveManifolds.size() != 0 || m_predictiveManifolds.capacity() != 0)
        releasePredictiveContacts();
    if (stepping_) {
        for (btRigidBody* body : simulated_)
            body->setHitFraction(1.f);
    } else {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            m_nonStaticRigidBodies[i]->setHitFraction(1.f);
    }
}

void KinematicAwareWorld::calculateSimulationIslands() {
    if (fullPasses_) {
        btDiscreteDynamicsWorld::calculateSimulationIslands();
        return;
    }
    btSimulationIslandManager& islands = *getSimulationIslandManager();
    // Bullet's first pass numbers the moving bodies and sets every object's companion id to -1
    // and hit fraction to 1; its second, after the unions, gives the others the island tag -1
    // and the companion id -2. Nothing between the two reads the others' tags or ids (only
    // moving bodies join unions), so they get their final values at once.
    islandObjects_.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* object = m_collisionObjects[i];
        if (!object->isStaticOrKinematicObject()) {
            object->setIslandTag(static_cast<int>(islandObjects_.size()));
            object->setCompanionId(-1);
            islandObjects_.push_back(i);
        } else {
            object->setIslandTag(-1);
            object->setCompanionId(-2);
        }
        object->setHitFraction(btScalar(1.));
    }
    islands.initUnionFind(static_cast<int>(islandObjects_.size()));
    islands.findUnions(getDispatcher(), this);
    btUnionFind& unionFind = islands.getUnionFind();
    for (int i = 0; i < m_predictiveManifolds.size(); i++) {
        const btPersistentManifold* manifold = m_predictiveManifolds[i];
        const btCollisionObject* colObj0 = manifold->getBody0();
        const btCollisionObject* colObj1 = manifold->getBody1();
        if (colObj0 != nullptr && !colObj0->isStaticOrKinematicObject() && colObj1 != nullptr &&
            !colObj1->isStaticOrKinematicObject()) {
            unionFind.unite(colObj0->getIslandTag(), colObj1->getIslandTag());
        }
    }
    for (int i = 0; i < m_constraints.size(); i++) {
        const btTypedConstraint* constraint = m_constraints[i];
        if (!constraint->isEnabled())
            continue;
        const btRigidBody& colObj0 = constraint->getRigidBodyA();
        const btRigidBody& colObj1 = constraint->getRigidBodyB();
        if (!colObj0.isStaticOrKinematicObject() && !colObj1.isStaticOrKinematicObject())
            unionFind.unite(colObj0.getIslandTag(), colObj1.getIslandTag());
    }
    for (std::size_t index = 0; index < islandObjects_.size(); ++index) {
        const int place = islandObjects_[index];
        m_collisionObjects[place]->setIslandTag(unionFind.find(static_cast<int>(index)));
        unionFind.getElement(static_cast<int>(index)).m_sz = place;
    }
}

namespace {

// Bullet's InplaceSolverIslandCallback for a world without joints: islands are solved in
// groups of at least the solver info's batch size, in the order they come.
class IslandGroups final : public btSimulationIslandManager::IslandCallback {
  public:
    IslandGroups(btConstraintSolver& solver, const btContactSolverInfo& info, btIDebugDraw* draw,
                 btDispatcher* dispatcher, btAlignedObjectArray<btCollisionObject*>& bodies,
                 btAlignedObjectArray<btPersistentManifold*>& manifolds)
        : solver_(solver),
          info_(info),
          draw_(draw),
          dispatcher_(dispatcher),
          bodies_(bodies),
          manifolds_(manifolds) {
        bodies_.resize(0);
        manifolds_.resize(0);
    }

    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                       int numManifolds, int islandId) override {
        if (islandId < 0 || info_.m_minimumSolverBatchSize <= 1) {
            solver_.solveGroup(bodies, numBodies, manifolds, numManifolds, nullptr, 0, info_, draw_,
                               dispatcher_);
            return;
        }
        for (int i = 0; i < numBodies; i++)
            bodies_.push_back(bodies[i]);
        for (int i = 0; i < numManifolds; i++)
            manifolds_.push_back(manifolds[i]);
        if (manifolds_.size() > info_.m_minimumSolverBatchSize)
            Solve();
    }

    // The group gathered so far (InplaceSolverIslandCallback::processConstraints).
    void Solve() {
        btCollisionObject** bodies = bodies_.size() ? &bodies_[0] : nullptr;
        btPersistentManifold** manifolds = manifolds_.size() ? &manifolds_[0] : nullptr;
        solver_.solveGroup(bodies, bodies_.size(), manifolds, manifolds_.size(), nullptr, 0, info_,
                           draw_, dispatcher_);
        bodies_.resize(0);
        manifolds_.resize(0);
    }

  private:
    btConstraintSolver& solver_;
    const btContactSolverInfo& info_;
    btIDebugDraw* draw_;
    btDispatcher* dispatcher_;
    btAlignedObjectArray<btCollisionObject*>& bodies_;
    btAlignedObjectArray<btPersistentManifold*>& manifolds_;
};

// Zero for finite components, NaN for any other: a product with zero is a NaN for an infinite
// or NaN factor only.
btScalar ZeroIfFinite(const btVector3& v) {
    return v.x() * btScalar(0) + v.y() * btScalar(0) + v.z() * btScalar(0);
}

// Whether Bullet's implicit gyroscopic term (btRigidBody::computeGyroscopicImpulseImplicit_Body)
// comes out a vector of zeros for the body: its angular velocity is zero, so every product in
// the term has a zero factor, as long as the rotation and the inertia are finite numbers.
bool GyroscopicTermIsZero(const btRigidBody& body, btScalar timeStep) {
    if (!IsPlusZero(body.getAngularVelocity()))
        return false;
    const btMatrix3x3& basis = body.getWorldTransform().getBasis();
    return ZeroIfFinite(basis[0]) + ZeroIfFinite(basis[1]) + ZeroIfFinite(basis[2]) +
               ZeroIfFinite(body.getLocalInertia()) + timeStep * btScalar(0) ==
           0;
}

}  // namespace

void KinematicAwareWorld::solveConstraints(btContactSolverInfo& solverInfo) {
    // The solver adds the term to the body's torque impulse, which it uses only in sums with
    // the angular velocity it started from (+0 here) or ended with (+0 or what the contacts
    // gave): a zero of either sign added to either leaves the same bits.
    stillBodies_.clear();
    if (fullPasses_) {
        btDiscreteDynamicsWorld::solveConstraints(solverInfo);
        return;
    }
    auto leaveOut = [&](btRigidBody* body) {
        const int flags = body->getFlags();
        if ((flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) == 0 || body->getInvMass() == 0 ||
            !GyroscopicTermIsZero(*body, solverInfo.m_timeStep)) {
            return;
        }
        body->setFlags(flags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        stillBodies_.push_back(body);
    };
    if (stepping_) {
        for (btRigidBody* body : simulated_)
            leaveOut(body);
    } else {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            leaveOut(m_nonStaticRigidBodies[i]);
    }
    struct Restore {
        std::vector<btRigidBody*>& bodies;
        ~Restore() {
            for (btRigidBody* body : bodies)
                body->setFlags(body->getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        }
    } restore{stillBodies_};
    if (m_constraints.size() != 0) {
        btDiscreteDynamicsWorld::solveConstraints(solverInfo);
        return;
    }
    // Bullet's with no joints (the game makes none): no joints to sort or to look through for
    // each island, and the islands' bodies and contacts gathered into groups as its
    // InplaceSolverIslandCallback gathers them.
    m_sortedConstraints.resize(0);
    IslandGroups groups(*m_constraintSolver, solverInfo, getDebugDrawer(), getDispatcher(),
                        groupBodies_, groupManifolds_);
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getDispatcher(), this, &groups);
    groups.Solve();
    m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

btScalar ContactSolver::solveGroup(btCollisionObject** bodies, int numBodies,
                                   btPersistentManifold** manifolds, int numManifolds,
                                   btTypedConstraint** constraints, int numConstraints,
                                   const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                   btDispatcher* dispatcher) {
    constexpr int kOtherGyroscopicTerms =
        BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD;
    bool alone = numManifolds == 0 && numConstraints == 0 && info.m_numIterations >= 1;
    for (int i = 0; alone && i < numBodies; ++i) {
        const btRigidBody* body = btRigidBody::upcast(bodies[i]);
        alone = body != nullptr && body->getInvMass() != 0 && !body->isStaticOrKinematicObject() &&
                (body->getFlags() & kOtherGyroscopicTerms) == 0;
    }
    if (!alone) {
        return btSequentialImpulseConstraintSolver::solveGroup(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info,
            debugDrawer, dispatcher);
    }
    // Bullet's set-up gives each body a solver body with no velocity change and the step's
    // impulses (initSolverBody, convertBodies); with nothing to solve its first iteration ends
    // the loop; the write-back adds the zero change and then the impulses to the velocities and
    // puts the placement back (writeBackBodies). The same sums, in the same order.
    const btScalar timeStep = info.m_timeStep;
    const btVector3 noChange(0.f, 0.f, 0.f);
    for (int i = 0; i < numBodies; ++i) {
        btRigidBody& body = *btRigidBody::upcast(bodies[i]);
        const btTransform placement = body.getWorldTransform();
        const btVector3 forceImpulse = body.getTotalForce() * body.getInvMass() * timeStep;
        btVector3 torqueImpulse =
            body.getTotalTorque() * body.getInvInertiaTensorWorld() * timeStep;
        if (body.getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY)
            torqueImpulse += body.computeGyroscopicImpulseImplicit_Body(timeStep);
        btVector3 linear = body.getLinearVelocity();
        btVector3 angular = body.getAngularVelocity();
        linear += noChange;
        angular += noChange;
        body.setLinearVelocity(linear + forceImpulse);
        body.setAngularVelocity(angular + torqueImpulse);
        if (info.m_splitImpulse)
            body.setWorldTransform(placement);
        body.setCompanionId(-1);
    }
    // What the passes leave in the solver itself.
    m_fixedBodyId = -1;
    m_maxOverrideNumSolverIterations = 0;
    m_leastSquaresResidual = 0;
    const int iterations = info.m_numIterations;
    m_analyticsData.m_numSolverCalls++;
    m_analyticsData.m_numIterationsUsed =
        0 <= info.m_leastSquaresResidualThreshold ? 1 : iterations;
    m_analyticsData.m_islandId = numBodies > 0 ? 0 : -2;
    m_analyticsData.m_numBodies = numBodies;
    m_analyticsData.m_numContactManifolds = 0;
    m_analyticsData.m_remainingLeastSquaresResidual = 0;
    return 0.f;
}

void ContactSolver::convertJoints(btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& info) {
    if (numConstraints != 0) {
        btSequentialImpulseConstraintSolver::convertJoints(constraints, numConstraints, info);
        return;
    }
    // What Bullet's leaves with no joints: its two arrays of them empty.
    m_tmpConstraintSizesPool.resizeNoInitialize(0);
    m_tmpSolverNonContactConstraintPool.resizeNoInitialize(0);
}

btScalar ContactSolver::ContactIteration() {
    // solveSingleIteration with friction rows after the contact rows, each row through the
    // same row solver.
    btScalar residual = 0.f;
    auto add = [&](btScalar rowResidual) { residual = btMax(residual, rowResidual * rowResidual); };
    const int contacts = m_tmpSolverContactConstraintPool.size();
    for (int j = 0; j < contacts; ++j) {
        const btSolverConstraint& row =
            m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
        add(m_resolveSingleConstraintRowLowerLimit(m_tmpSolverBodyPool[row.m_solverBodyIdA],
                                                   m_tmpSolverBodyPool[row.m_solverBodyIdB], row));
    }
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
    for (int j = 0; j < frictions; ++j) {
        btSolverConstraint& row =
            m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        const btScalar total =
            m_tmpSolverContactConstraintPool[row.m_frictionIndex].m_appliedImpulse;
        if (total > btScalar(0)) {
            row.m_lowerLimit = -(row.m_friction * total);
            row.m_upperLimit = row.m_friction * total;
            add(m_resolveSingleConstraintRowGeneric(m_tmpSolverBodyPool[row.m_solverBodyIdA],
                                                    m_tmpSolverBodyPool[row.m_solverBodyIdB], row));
        }
    }
    const int rolling = m_tmpSolverContactRollingFrictionConstraintPool.size();
    for (int j = 0; j < rolling; ++j) {
        btSolverConstraint& row = m_tmpSolverContactRollingFrictionConstraintPool[j];
        const btScalar total =
            m_tmpSolverContactConstraintPool[row.m_frictionIndex].m_appliedImpulse;
        if (total > btScalar(0)) {
            btScalar magnitude = row.m_friction * total;
            if (magnitude > row.m_friction)
                magnitude = row.m_friction;
            row.m_lowerLimit = -magnitude;
            row.m_upperLimit = magnitude;
            add(m_resolveSingleConstraintRowGeneric(m_tmpSolverBodyPool[row.m_solverBodyIdA],
                                                    m_tmpSolverBodyPool[row.m_solverBodyIdB], row));
        }
    }
    return residual;
}

btScalar ContactSolver::solveGroupCacheFriendlyIterations(
    btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
    btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* debugDrawer) {
    const int iterations = info.m_numIterations;
    constexpr int kOtherOrders =
        SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
    if (numConstraints != 0 || m_tmpSolverNonContactConstraintPool.size() != 0 ||
        (info.m_solverMode & kOtherOrders) != 0 || m_maxOverrideNumSolverIterations > iterations) {
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info,
            debugDrawer);
    }
    // Bullet's split impulse pass (solveGroupCacheFriendlySplitImpulseIterations), then its
    // loop, both stopping at the same residual.
    if (info.m_splitImpulse) {
        const int contacts = m_tmpSolverContactConstraintPool.size();
        for (int iteration = 0; iteration < iterations; ++iteration) {
            btScalar residual = 0.f;
            for (int j = 0; j < contacts; ++j) {
                const btSolverConstraint& row =
                    m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
                const btScalar rowResidual =
                    m_resolveSplitPenetrationImpulse(m_tmpSolverBodyPool[row.m_solverBodyIdA],
                                                     m_tmpSolverBodyPool[row.m_solverBodyIdB], row);
                residual = btMax(residual, rowResidual * rowResidual);
            }
            if (residual <= info.m_leastSquaresResidualThreshold || iteration >= iterations - 1)
                break;
        }
    }
    for (int iteration = 0; iteration < iterations; ++iteration) {
        m_leastSquaresResidual = ContactIteration();
        if (m_leastSquaresResidual <= info.m_leastSquaresResidualThreshold ||
            iteration >= iterations - 1) {
            m_analyticsData.m_numSolverCalls++;
            m_analyticsData.m_numIterationsUsed = iteration + 1;
            m_analyticsData.m_islandId = numBodies > 0 ? bodies[0]->getCompanionId() : -2;
            m_analyticsData.m_numBodies = numBodies;
            m_analyticsData.m_numContactManifolds = numManifolds;
            m_analyticsData.m_remainingLeastSquaresResidual = m_leastSquaresResidual;
            break;
        }
    }
    return 0.f;
}

void KinematicAwareWorld::internalSingleStepSimulation(btScalar timeStep) {
    if (fullPasses_) {
        btDiscreteDynamicsWorld::internalSingleStepSimulation(timeStep);
        return;
    }
    // Bullet's sequence, less its profile zone and the pass over no actions.
    if (m_internalPreTickCallback != nullptr)
        (*m_internalPreTickCallback)(this, timeStep);
    predictUnconstraintMotion(timeStep);
    btDispatcherInfo& dispatchInfo = getDispatchInfo();
    dispatchInfo.m_timeStep = timeStep;
    dispatchInfo.m_stepCount = 0;
    dispatchInfo.m_debugDraw = getDebugDrawer();
    createPredictiveContacts(timeStep);
    performDiscreteCollisionDetection();
    calculateSimulationIslands();
    getSolverInfo().m_timeStep = timeStep;
    solveConstraints(getSolverInfo());
    integrateTransforms(timeStep);
    if (m_actions.size() != 0)
        updateActions(timeStep);
    updateActivationState(timeStep);
    if (m_internalTickCallback != nullptr)
        (*m_internalTickCallback)(this, timeStep);
}

void KinematicAwareWorld::saveKinematicState(btScalar timeStep) {
    auto save = [&](btRigidBody* body) {
        body->setUserIndex3(body->getUserIndex3() & ~kVelocityStale);
        if (body->getWorldTransform() == body->getInterpolationWorldTransform()) {
            // Still: no velocity (what the pose difference would give, without its rounding).
            const btVector3 zero(0, 0, 0);
            body->setLinearVelocity(zero);
            body->setAngularVelocity(zero);
            body->setInterpolationLinearVelocity(zero);
            body->setInterpolationAngularVelocity(zero);
        } else {
            body->saveKinematicState(timeStep);
        }
    };
    if (stepping_) {
        for (btRigidBody* body : kinematicMoved_)
            save(body);
        return;
    }
    // Kinematic bodies are kept out of the static list (WorldState::ApplyMass), so the moving
    // bodies are all there is to look at, not every collision object of the world.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body->isKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) {
            continue;
        }
        if ((body->getUserIndex3() & kVelocityStale) == 0)
            continue;  // as the last pass left it
        save(body);
    }
}

void KinematicAwareWorld::updateAabbs() {
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    auto update = [&](btCollisionObject* object) {
        if (!m_forceUpdateAllAabbs && !object->isActive())
            return;
        if (object->isKinematicObject()) {
            if ((object->getUserIndex3() & kBoxStale) == 0)
                return;  // the box is where its last update left it
            object->setUserIndex3(object->getUserIndex3() & ~kBoxStale);
            // The box Bullet would set, to the bit.
            btVector3 aabbMin;
            btVector3 aabbMax;
            object->getCollisionShape()->getAabb(object->getWorldTransform(), aabbMin, aabbMax);
            aabbMin -= threshold;
            aabbMax += threshold;
            const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
            if (proxy != nullptr && proxy->m_aabbMin == aabbMin && proxy->m_aabbMax == aabbMax)
                return;
        }
        updateSingleAabb(object);
    };
    if (stepping_ && objectsAreBodies_ && !m_forceUpdateAllAabbs) {
        // The same objects in the same order, less those the loop below would pass over.
        for (btRigidBody* body : boxCandidates_)
            update(body);
        return;
    }
    for (int i = 0; i < m_collisionObjects.size(); ++i)
        update(m_collisionObjects[i]);
}

void WorldState::SetGravity(const Vec3& gravity) {
    gravity_ = gravity;
    world_.setGravity(ToBullet(gravity));  // bodies in the world that use gravity
    for (auto& body : bodies_)
        ApplyMass(*body);  // and those out of it
}

// ---- body settings ----

void WorldState::ApplySettings(BodyRecord& body, bool force) {
    const RigidBody& component = *body.component;
    btRigidBody& rigid = *body.rigid;
    // What is applied below, whoever asked: a look that finds the fields as they are here
    // needs no other (FieldsAsApplied).
    body.seen = {component.mass,
                 component.isKinematic,
                 component.useGravity,
                 component.freezeRotationX,
                 component.freezeRotationY,
                 component.freezeRotationZ,
                 component.drag,
                 component.angularDrag,
                 stepSeconds_};
    const bool switching = !force && component.isKinematic != body.kinematic;
    if (force || switching) {
        // Bullet keeps a body that changes between static-like and dynamic frozen unless it is
        // added to the world again.
        const bool wasInWorld = body.inWorld;
        if (wasInWorld)
            world_.removeRigidBody(&rigid);
        SetBodyInWorld(body, false);
        body.kinematic = component.isKinematic;
        if (switching) {  // either way the body starts at rest
            rigid.setLinearVelocity({0, 0, 0});
            rigid.setAngularVelocity({0, 0, 0});
            rigid.clearForces();
            body.component->restingVelocity_ = {};
            body.component->restingAngularVelocity_ = {};
        }
        if (body.kinematic) {
            rigid.setCollisionFlags(
                (rigid.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT));
            rigid.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            rigid.setCollisionFlags(rigid.getCollisionFlags() &
                                    ~btCollisionObject::CF_KINEMATIC_OBJECT);
            rigid.forceActivationState(ACTIVE_TAG);
            rigid.setDeactivationTime(0);
        }
        body.mass = component.Mass();
        body.useGravity = component.useGravity;
        ApplyMass(body);
        if (wasInWorld) {
            TeleportBody(body);
            AddRigidToWorld(body);
        }
    }
    if (component.Mass() != body.mass || component.useGravity != body.useGravity) {
        body.mass = component.Mass();
        body.useGravity = component.useGravity;
        ApplyMass(body);
    }
    const btVector3 angularFactor(component.freezeRotationX ? 0.0f : 1.0f,
                                  component.freezeRotationY ? 0.0f : 1.0f,
                                  component.freezeRotationZ ? 0.0f : 1.0f);
    if (force || angularFactor != body.angularFactor) {
        body.angularFactor = angularFactor;
        rigid.setAngularFactor(angularFactor);
        // A newly locked axis stops turning at once.
        rigid.setAngularVelocity(rigid.getAngularVelocity() * angularFactor);
    }
    if (force || component.drag != body.drag || component.angularDrag != body.angularDrag ||
        stepSeconds_ != body.dampingStepSeconds) {
        ApplyDamping(body);
    }
}

void WorldState::ApplyMass(BodyRecord& body) {
    btRigidBody& rigid = *body.rigid;
    if (body.kinematic) {
        rigid.setMassProps(0, {0, 0, 0});
        // setMassProps marks a massless body static; a kinematic one must stay in Bullet's
        // list of moving bodies.
        rigid.setCollisionFlags(rigid.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
        return;
    }
    btVector3 inertia(0, 0, 0);
    if (body.compound.getNumChildShapes() > 0)
        body.compound.calculateLocalInertia(body.mass, inertia);
    rigid.setMassProps(body.mass, inertia);
    rigid.updateInertiaTensor();
    // Bullet stores gravity as a force, so it follows the mass.
    if (body.useGravity) {
        rigid.setFlags(rigid.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rigid.setGravity(ToBullet(gravity_));
    } else {
        rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rigid.setGravity({0, 0, 0});
    }
}

void WorldState::ApplyDamping(BodyRecord& body) {
    const RigidBody& component = *body.component;
    body.drag = component.drag;
    body.angularDrag = component.angularDrag;
    body.dampingStepSeconds = stepSeconds_;
    body.rigid->setDamping(DampingFor(component.drag, stepSeconds_),
                           DampingFor(component.angularDrag, stepSeconds_));
}

// ---- step ----

void WorldState::Step(float stepSeconds) {
    if (!(stepSeconds > 0.0f)) {
        Sync();
        return;
    }
    stepSeconds_ = stepSeconds;  // bodies pick up new damping in Sync
    Sync();
    solidColumns_.BeforePairSearch(broadphase_);
    world_.stepSimulation(stepSeconds, 0, stepSeconds);  // no sub-steps: exactly one step
    // No repairs of the trees: Bullet would go on repairing its tree of resting objects one
    // leaf a step for as many steps as the tree has leaves after anything comes to rest (at a
    // level's 25,000 static colliders, a walk down to a leaf and its re-insertion on every
    // step: a few microseconds that grow with the level), and a repair pass over the query
    // tree costs the same. The statics join shuffled (EnterPendingStatics), which keeps both
    // trees shallow; the few moving leaves are re-inserted as they move.
    broadphase_.m_fixedleft = 0;
    WriteBack();
    changes_.clear();
    triggers_.Update(world_, queries_, broadphase_, liveBodies_, changes_);
    DeliverChanges();
}

void WorldState::WriteBack() {
    for (BodyRecord* live : liveDynamic_) {
        BodyRecord& body = *live;
        if (!body.rigid->isActive())
            continue;
        const btTransform& placement = body.rigid->getWorldTransform();
        Transform& transform = body.object->GetTransform();
        if (body.wroteBack && transform.ChangeStamp() == body.stamp &&
            SameBits(placement, body.writtenPlacement)) {
            // Where this pass left it, and its object as this pass left it: the write would
            // find every value as it is, and its parts were placed from the same pose in Sync
            // (or by the last pass), so their boxes are as they are too.
            continue;
        }
        const Vec3 position = FromBullet(placement.getOrigin());
        const Quat rotation = FromBullet(placement.getRotation());
        if (const Transform* parent = transform.Parent(); parent == nullptr) {
            transform.SetLocalPlacement(position, rotation, transform.LocalScale());
        } else {
            // SetPosition and SetRotation in one write: one walk of the subtree, not two.
            transform.SetLocalPlacement(parent->InverseTransformPoint(position),
                                        parent->Rotation().Conjugate() * rotation,
                                        transform.LocalScale());
        }
        // Recording the new stamps keeps this write from reading as a move by code.
        body.stamp = transform.ChangeStamp();
        body.writtenPlacement = placement;
        body.wroteBack = true;
        for (ColliderRecord* part : body.parts) {
            if (!part->inWorld)
                continue;
            part->bullet.setWorldTransform(placement * part->localToBody);
            RefreshBounds(*part);
            hot_[part->index].stamp = part->object->GetTransform().ChangeStamp();
        }
    }
}

// ---- trigger calls ----

namespace {

void Send(Scene& scene, bool enter, GameObject& receiver, Collider& other) {
    if (enter) {
        scene.SendTriggerEnter(receiver, other);
    } else {
        scene.SendTriggerExit(receiver, other);
    }
}

// The receiving collider's object, then its body's object when that is another one.
void NotifySide(Scene& scene, bool enter, const Ref<Collider>& receiver,
                const Ref<Collider>& other) {
    Collider* self = receiver.Get();
    if (self == nullptr || !other)
        return;
    RigidBody* body = self->AttachedBody();
    ObjectRef bodyObject = body != nullptr && &body->Object() != &self->Object()
                               ? ObjectRef(body->Object())
                               : ObjectRef();
    Send(scene, enter, self->Object(), *other.Get());
    if (GameObject* target = bodyObject.Get(); target != nullptr && other) {
        Send(scene, enter, *target, *other.Get());
    }
}

}  // namespace

void WorldState::DeliverChanges() {
    if (changes_.empty())
        return;
    // Handles, not records: the calls may create colliders or switch things off, and a pair
    // delivered later must see what is still there.
    struct Delivery {
        bool enter;
        Ref<Collider> low;
        Ref<Collider> high;
    };
    std::vector<Delivery> batch;
    batch.reserve(changes_.size());
    for (const TriggerChange& change : changes_) {
        batch.push_back({change.enter, change.pair.low->collider, change.pair.high->collider});
    }
    changes_.clear();
    // The pairs are already counted as entered or left, so a call that throws must not cost the
    // others theirs: every call is made, and the first exception then goes on up.
    std::exception_ptr firstError;
    auto notify = [&](const Delivery& delivery, const Ref<Collider>& receiver,
                      const Ref<Collider>& other) {
        try {
            NotifySide(scene_, delivery.enter, receiver, other);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    };
    for (const Delivery& delivery : batch) {
        notify(delivery, delivery.low, delivery.high);
        notify(delivery, delivery.high, delivery.low);
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

void WorldState::NotifyExitOfDestroyed(Collider& destroyed,
                                       std::vector<ColliderRecord*>& partners) {
    std::vector<Ref<Collider>> others;
    others.reserve(partners.size());
    for (ColliderRecord* partner : partners)
        others.emplace_back(partner->collider);
    for (const Ref<Collider>& otherRef : others) {
        Collider* other = otherRef.Get();
        if (other == nullptr)
            continue;
        RigidBody* body = other->AttachedBody();
        ObjectRef bodyObject = body != nullptr && &body->Object() != &other->Object()
                                   ? ObjectRef(body->Object())
                                   : ObjectRef();
        if (!other->Object().IsBeingDestroyed())
            scene_.SendTriggerExit(other->Object(), destroyed);
        if (GameObject* target = bodyObject.Get();
            target != nullptr && !target->IsBeingDestroyed()) {
            scene_.SendTriggerExit(*target, destroyed);
        }
    }
}

}  // namespace platform::detail
