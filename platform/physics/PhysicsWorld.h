#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/loop/FrameSystem.h"
#include "platform/math/Vec3.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/RaycastHit.h"

namespace platform {

class Scene;
namespace detail {
class WorldState;
}

struct PhysicsSettings {
    Vec3 gravity{0.0f, -9.81f, 0.0f};  // units/s²
    // Whether ray casts report trigger colliders.
    bool queriesHitTriggers = true;
};

// The physics world of one scene (on Bullet). It provides itself to scene.Services() and picks
// up the colliders and bodies that already exist; later ones join from their Created hooks.
// Either may outlive the other: components of a destroyed world forget it. The owner hands it
// to the Runtime (runtime.SetPhysicsSystem(&world)), which steps it inside each fixed step
// after the components' PhysicsStep hooks, and takes it back (SetPhysicsSystem(nullptr))
// before destroying it if the runtime lives on.
//
// One step (StepPhysics):
//   1. placements set by code since the last step are applied (moved objects, switched-off
//      objects, changed fields); the same happens before every ray cast for what a ray sees
//      (colliders, and the bodies that moved, were switched or are new; a body's other fields
//      wait for the step);
//   2. one simulation step of exactly stepSeconds;
//   3. dynamic bodies write their pose to their objects;
//   4. trigger enter and exit calls are delivered.
//
// Triggers: a pair is two colliders, at least one a trigger and at least one part of a body
// (kinematic or dynamic); two colliders of the same body never pair, nor do two static ones.
// A pair enters when the shapes start touching or overlapping and exits when they stop. Both
// sides are told: the components of each collider's object, and when the collider is part of a
// body on another object, also those of the body's object. Order is stable: exits before
// enters, each by the order in which the colliders were first registered. The calls come after
// the step, so they may move, switch off, create or destroy anything. When one throws, the
// step's other calls are still made, and then the first exception leaves StepPhysics.
//
// A collider that leaves the world (its object switched off, or it disabled) ends its pairs at
// the next step: the exit goes to whichever side is still active; an inactive object gets no
// calls. A collider destroyed while overlapping ends its pairs when the destroy takes effect at
// the end of the frame (Scene::FlushDestroyed): the other side's objects get the exit at that
// moment, unless they are being destroyed too; the collider passed to them is being torn down,
// so read only its object (name, tag, layer) and its flags. Objects that the scene's own
// teardown removes without a Destroy tell nothing.
class PhysicsWorld final : public PhysicsSystem {
  public:
    explicit PhysicsWorld(Scene& scene, PhysicsSettings settings = {});
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld() override;

    // One step of exactly `stepSeconds` (see above). A step of 0 or less, or NaN, only applies
    // pending changes.
    void StepPhysics(float stepSeconds) override;
    // Bodies and colliders registered, and every Raycast call so far.
    void AddCounters(FrameCounters& counters) const override;

    // The closest collider along the ray within `maxDistance` whose object's layer is in
    // `layerMask`; trigger colliders count when QueriesHitTriggers() is on. A collider that
    // contains the origin is not reported (the ray looks out of it). A zero direction, a
    // non-positive or NaN distance give no hit; distances above kMaxRayDistance are cut to it.
    std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                      std::uint32_t layerMask = kDefaultRaycastMask);
    static constexpr float kMaxRayDistance = 10'000.0f;
    // Whether Raycast with the same arguments would report a hit. The same colliders count;
    // the search ends at the first one the ray meets, so it often looks at fewer.
    bool RaycastAny(const Vec3& origin, const Vec3& direction, float maxDistance,
                    std::uint32_t layerMask = kDefaultRaycastMask);

    Vec3 Gravity() const;
    void SetGravity(const Vec3& gravity);
    bool QueriesHitTriggers() const;
    void SetQueriesHitTriggers(bool hitTriggers);

    // Registered colliders and bodies, in the world or not (for tools and tests).
    std::size_t ColliderCount() const;
    std::size_t BodyCount() const;

  private:
    friend class Collider;
    friend class RigidBody;
    std::unique_ptr<detail::WorldState> state_;
    std::int64_t rayCastCount_ = 0;
    Scene* scene_;
};

}  // namespace platform
