#pragma once

#include "platform/math/Vec3.h"
#include "platform/scene/Component.h"

namespace platform {

namespace detail {
class WorldState;
struct BodyRecord;
}  // namespace detail

// A simulated body on an object. Its shape is the union of the non-trigger colliders on its
// object and on descendants that have no nearer RigidBody (a compound body); with no collider it
// still moves under gravity and forces but touches nothing. Trigger colliders among them move
// with the body and report overlaps without being part of its collisions.
//
// Dynamic bodies are moved by the simulation: after each physics step their pose is written to
// their object. Kinematic bodies are moved by code only, through their object's transform, and
// push dynamic bodies without being pushed. Setting the transform of any body's object by code
// is a teleport: the body is there before the next step or ray cast, keeping its velocity.
//
// The designer fields below may also be written at run time: they apply before the next step
// or ray cast. A body whose object is switched off leaves the world; when switched on again it
// starts at rest. Without a PhysicsWorld in the scene the body keeps its velocity as plain data.
class RigidBody : public Component {
  public:
    // Kilograms; values below kMinimumMass (also NaN) count as kMinimumMass.
    float mass = 1.0f;
    bool isKinematic = false;
    // Whether the world's gravity pulls the body.
    bool useGravity = true;
    // Locks rotation about the world's x, y or z axis.
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    // Velocity damping in 1/s: each step of dt seconds multiplies the velocity by
    // 1 / (1 + drag * dt). Negative values count as 0.
    float drag = 0.0f;
    float angularDrag = 0.05f;

    static constexpr float kMinimumMass = 1e-4f;

    template <class D>
    static void Describe(D& d) {
        d.Field("mass", &RigidBody::mass);
        d.Field("isKinematic", &RigidBody::isKinematic);
        d.Field("useGravity", &RigidBody::useGravity);
        d.Field("freezeRotationX", &RigidBody::freezeRotationX);
        d.Field("freezeRotationY", &RigidBody::freezeRotationY);
        d.Field("freezeRotationZ", &RigidBody::freezeRotationZ);
        d.Field("drag", &RigidBody::drag);
        d.Field("angularDrag", &RigidBody::angularDrag);
    }

    ~RigidBody() override;

    // World velocity, units/s. Setting it applies at once. A kinematic body reads as at rest and
    // ignores velocity writes, velocity changes and forces.
    Vec3 Velocity() const;
    void SetVelocity(const Vec3& velocity);
    // World angular velocity, radians/s about each axis.
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(const Vec3& angularVelocity);

    // Adds `deltaVelocity` to the velocity at once, whatever the mass.
    void AddVelocityChange(const Vec3& deltaVelocity);
    // A force in newtons at the centre of mass, acting through the next physics step only
    // (50 N on 2 kg over a 0.02 s step adds 0.5 units/s). Ignored while out of the world.
    void AddForce(const Vec3& force);
    // A push away from `centre` as a force through the next step: `force` newtons at the centre,
    // falling linearly with the distance from the centre to the body's position to nothing at
    // `radius`; nothing at or beyond the radius, nor for a radius of 0 or less. The direction is
    // taken from a point `upwardsModifier` units below the centre, so a positive value lifts.
    void AddExplosionForce(float force, const Vec3& centre, float radius,
                           float upwardsModifier = 0.0f);

    // Switches between kinematic and dynamic at once. Either way the body starts at rest; a
    // body switched to dynamic falls from where its object is.
    void SetKinematic(bool kinematic);
    bool IsKinematic() const { return isKinematic; }
    // The mass in effect, kilograms.
    float Mass() const;

    void Created() override;

  private:
    friend class detail::WorldState;

    detail::WorldState* world_ = nullptr;
    detail::BodyRecord* record_ = nullptr;
    // Velocities to start with while the body is out of the world.
    Vec3 restingVelocity_;
    Vec3 restingAngularVelocity_;
};

}  // namespace platform
