/*
 * Passes a scene's physics calls on to one WorldState and keeps a running count of ray casts. The
 * constructor builds that state before entering the world in the scene's services, where
 * RigidBody::Created looks it up; the destructor takes the entry out again.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/detail/WorldState.h"
#include "platform/scene/Scene.h"

namespace platform {

PhysicsWorld::PhysicsWorld(Scene& scene, PhysicsSettings settings)
    : state_(std::make_unique<detail::WorldState>(scene, settings)), scene_(&scene) {
    scene.Services().Provide<PhysicsWorld>(this);
}

PhysicsWorld::~PhysicsWorld() {
    // An entry that names another world by now is left alone.
    if (scene_->Services().Find<PhysicsWorld>() == this) {
        scene_->Services().Provide<PhysicsWorld>(nullptr);
    }
}

void PhysicsWorld::StepPhysics(float stepSeconds) {
    state_->Step(stepSeconds);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction,
                                                float maxDistance, std::uint32_t layerMask) {
    // Counted before the arguments are looked at, so a cast with a zero direction counts too.
    ++rayCastCount_;
    return state_->Raycast(origin, direction, maxDistance, layerMask);
}

bool PhysicsWorld::RaycastAny(const Vec3& origin, const Vec3& direction, float maxDistance,
                              std::uint32_t layerMask) {
    ++rayCastCount_;
    return state_->RaycastAny(origin, direction, maxDistance, layerMask);
}

Vec3 PhysicsWorld::Gravity() const {
    return state_->Gravity();
}
void PhysicsWorld::SetGravity(const Vec3& gravity) {
    state_->SetGravity(gravity);
}
bool PhysicsWorld::QueriesHitTriggers() const {
    return state_->QueriesHitTriggers();
}
void PhysicsWorld::SetQueriesHitTriggers(bool hitTriggers) {
    state_->SetQueriesHitTriggers(hitTriggers);
}
void PhysicsWorld::AddCounters(FrameCounters& counters) const {
    counters.bodies += static_cast<std::int64_t>(state_->BodyCount());
    counters.colliders += static_cast<std::int64_t>(state_->ColliderCount());
    // The count is never reset, so this adds the total since construction: 3 casts, then 2 more,
    // add 5.
    counters.rayCasts += rayCastCount_;
}

std::size_t PhysicsWorld::ColliderCount() const {
    return state_->ColliderCount();
}
std::size_t PhysicsWorld::BodyCount() const {
    return state_->BodyCount();
}

}  // namespace platform
