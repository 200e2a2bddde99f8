/*
 * Lets code read and change a body's motion whether or not it is in the physics world. The
 * velocity accessors and AddForce first ask Live, which applies pending field changes and returns
 * the Bullet object; without one, velocities use the resting fields and forces are dropped.
 * Velocity changes go through SetVelocity and explosions through AddForce, so both share the
 * kinematic checks there.
 */
#include "platform/physics/RigidBody.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/BulletMath.h"
#include "platform/physics/detail/WorldState.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {

namespace {

// The body's Bullet object when it is in the world with its fields applied, else null.
btRigidBody* Live(detail::WorldState* world, detail::BodyRecord* record) {
    if (world == nullptr || record == nullptr || !record->inWorld)
        return nullptr;
    world->ApplyBodySettings(*record);
    // Read again, since a body that the call took out of the world must give null.
    return record->inWorld ? record->rigid.get() : nullptr;
}

}  // namespace

RigidBody::~RigidBody() {
    if (world_ != nullptr)
        world_->RemoveBody(*this);
}

void RigidBody::Created() {
    if (world_ != nullptr)
        return;
    if (PhysicsWorld* world = GetScene().Services().Find<PhysicsWorld>()) {
        world->state_->AddBody(*this);
    }
}

float RigidBody::Mass() const {
    return mass >= kMinimumMass ? mass : kMinimumMass;
}

Vec3 RigidBody::Velocity() const {
    if (btRigidBody* rigid = Live(world_, record_)) {
        return record_->kinematic ? Vec3{} : detail::FromBullet(rigid->getLinearVelocity());
    }
    return isKinematic ? Vec3{} : restingVelocity_;
}

void RigidBody::SetVelocity(const Vec3& velocity) {
    if (btRigidBody* rigid = Live(world_, record_)) {
        if (record_->kinematic)
            return;
        rigid->setLinearVelocity(detail::ToBullet(velocity));
        // Bullet does not move a sleeping body, so the new velocity would sit unused until
        // something else woke it.
        rigid->activate(true);
    } else if (!isKinematic) {
        restingVelocity_ = velocity;
    }
}

Vec3 RigidBody::AngularVelocity() const {
    if (btRigidBody* rigid = Live(world_, record_)) {
        return record_->kinematic ? Vec3{} : detail::FromBullet(rigid->getAngularVelocity());
    }
    return isKinematic ? Vec3{} : restingAngularVelocity_;
}

void RigidBody::SetAngularVelocity(const Vec3& angularVelocity) {
    if (btRigidBody* rigid = Live(world_, record_)) {
        if (record_->kinematic)
            return;
        // Works axis by axis, so a factor of 0 keeps that axis still: (1, 2, 3) times (1, 0, 1)
        // gives (1, 0, 3).
        rigid->setAngularVelocity(detail::ToBullet(angularVelocity) * record_->angularFactor);
        rigid->activate(true);
    } else if (!isKinematic) {
        restingAngularVelocity_ = angularVelocity;
    }
}

void RigidBody::AddVelocityChange(const Vec3& deltaVelocity) {
    SetVelocity(Velocity() + deltaVelocity);
}

void RigidBody::AddForce(const Vec3& force) {
    btRigidBody* rigid = Live(world_, record_);
    if (rigid == nullptr || record_->kinematic)
        return;
    rigid->applyCentralForce(detail::ToBullet(force));
    rigid->activate(true);
}

void RigidBody::AddExplosionForce(float force, const Vec3& centre, float radius,
                                  float upwardsModifier) {
    // Written as a negation so that a NaN radius returns too.
    if (!(radius > 0.0f))
        return;
    const btRigidBody* rigid = Live(world_, record_);
    const Vec3 position = rigid != nullptr
                              ? detail::FromBullet(rigid->getWorldTransform().getOrigin())
                              : GetTransform().Position();
    const float distance = Distance(position, centre);
    if (!(distance < radius))
        return;
    // Only the direction uses the lowered point; the falloff keeps the distance to the true
    // centre.
    const Vec3 apparentCentre = centre - Vec3::Up() * upwardsModifier;
    Vec3 direction = (position - apparentCentre).Normalized();
    // A body exactly at the lowered point has no direction away from it, so it is pushed straight
    // up.
    if (direction.LengthSquared() == 0.0f)
        direction = Vec3::Up();
    // With force 100, radius 4 and distance 1 this is 100 * (1 - 0.25) = 75 newtons.
    AddForce(direction * (force * (1.0f - distance / radius)));
}

void RigidBody::SetKinematic(bool kinematic) {
    isKinematic = kinematic;
    if (world_ != nullptr && record_ != nullptr) {
        world_->ApplyBodySettings(*record_);
    } else {
        // With no world to carry out the switch, clearing these makes the body start at rest.
        restingVelocity_ = {};
        restingAngularVelocity_ = {};
    }
}

}  // namespace platform
