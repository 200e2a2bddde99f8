#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/math/FloatMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/BulletMath.h"
#include "platform/physics/detail/WorldState.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"

namespace platform::detail {

namespace {

// Bullet damps as v *= (1 - d)^dt; the fields ask for v *= 1 / (1 + drag * dt) per step.
float DampingFor(float drag, float stepSeconds) {
    if (!(drag > 0.0f) || !(stepSeconds > 0.0f))
        return 0.0f;
    const double perStep = 1.0 / (1.0 + static_cast<double>(drag) * stepSeconds);
    const double damping = 1.0 - std::pow(perStep, 1.0 / stepSeconds);
    return static_cast<float>(std::clamp(damping, 0.0, 1.0));
}

// btTransformUtil::integrateTransform (the exponential map), with the game's sine and cosine.
void IntegrateTransform(const btTransform& current, const btVector3& linearVelocity,
                        const btVector3& angularVelocity, btScalar timeStep,
                        btTransform& predicted) {
    predicted.setOrigin(current.getOrigin() + linearVelocity * timeStep);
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
    auto predict = [&](btRigidBody* body) {
        if (body->isStaticOrKinematicObject())
            return;
        body->applyDamping(timeStep);
        IntegrateTransform(body->getWorldTransform(), body->getLinearVelocity(),
                           body->getAngularVelocity(), timeStep,
                           body->getInterpolationWorldTransform());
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
    btTransform predicted;
    auto integrate = [&](btRigidBody* body) {
        body->setHitFraction(1.f);
        if (!body->isActive() || body->isStaticOrKinematicObject())
            return;
        IntegrateTransform(body->getWorldTransform(), body->getLinearVelocity(),
                           body->getAngularVelocity(), timeStep, predicted);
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
    releasePredictiveContacts();
    if (stepping_) {
        for (btRigidBody* body : simulated_)
            body->setHitFraction(1.f);
    } else {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            m_nonStaticRigidBodies[i]->setHitFraction(1.f);
    }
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
