/*
 * Ties a collider to the physics world: creation registers it, setters store a value and then
 * report it, and destruction removes it.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/WorldState.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {

Collider::~Collider() {
    if (world_ != nullptr)
        world_->RemoveCollider(*this);
}

void Collider::Created() {
    if (world_ != nullptr)
        return;
    // In a scene without a PhysicsWorld service the collider stays unregistered and its setters
    // only store values.
    if (PhysicsWorld* world = GetScene().Services().Find<PhysicsWorld>()) {
        world->state_->AddCollider(*this);
    }
}

void Collider::SetTrigger(bool isTrigger) {
    isTrigger_ = isTrigger;
    ShapeChanged();
}

void Collider::SetCenter(const Vec3& center) {
    center_ = center;
    ShapeChanged();
}

void Collider::SetEnabled(bool enabled) {
    enabled_ = enabled;
    ShapeChanged();
}

void Collider::SetMaterial(const PhysicsMaterial& material) {
    material_ = material;
    ShapeChanged();
}

// The field must be written first, since the world may read the shape from here on.
void Collider::ShapeChanged() {
    if (world_ != nullptr)
        world_->ColliderChanged(*this);
}

// Searched anew on each call, so it follows changes of parent.
RigidBody* Collider::AttachedBody() const {
    return Object().GetComponentInParent<RigidBody>();
}

}  // namespace platform
