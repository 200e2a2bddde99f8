#pragma once

#include "platform/math/Vec3.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/scene/Component.h"

namespace platform {

class RigidBody;
namespace detail {
class WorldState;
struct ColliderRecord;
}  // namespace detail

// Base of the box, sphere and capsule colliders: a shape on an object, placed by the object's
// world transform including its lossy scale, seen by ray casts and trigger volumes.
//
// Ownership: a collider on an object with a RigidBody, or on a descendant of one, is part of
// that body (the nearest one up the tree); otherwise it is static. Static colliders may still
// be moved by code: the world picks up the new placement before its next step or ray cast.
//
// Presence: a collider is in the physics world while its object is active in the hierarchy
// and it is enabled. Out of the world it has no contacts, no ray hits and no trigger calls.
//
// Triggers: a trigger collider takes no part in collisions; it reports enter and exit once per
// overlapping collider pair (see PhysicsWorld). The other collider's tag and layer are those
// of its object.
//
// Runtime changes go through the setters, which apply before the next step or ray cast. The
// designer fields are read when the collider joins the world.
class Collider : public Component {
  public:
    ~Collider() override;

    template <class D>
    static void Describe(D& d) {
        DescribeCommon<Collider>(d);
    }

    bool IsTrigger() const { return isTrigger_; }
    void SetTrigger(bool isTrigger);
    // Offset of the shape from the object's origin in the object's local space (so it is scaled
    // and rotated with the object). Default (0, 0, 0).
    const Vec3& Center() const { return center_; }
    void SetCenter(const Vec3& center);
    // Default true. A disabled collider leaves the world as an inactive object's does.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // The surface's friction and restitution; default friction 0.5, restitution 0.
    const PhysicsMaterial& Material() const { return material_; }
    void SetMaterial(const PhysicsMaterial& material);

    // The body this collider belongs to, or null for a static collider.
    RigidBody* AttachedBody() const;

    void Created() override;

  protected:
    // The designer fields shared by every collider, as members of the concrete type, so that a
    // registry can bind them to `Derived` directly.
    template <class Derived, class D>
    static void DescribeCommon(D& d) {
        d.Field("isTrigger", static_cast<bool Derived::*>(&Collider::isTrigger_));
        d.Field("center", static_cast<Vec3 Derived::*>(&Collider::center_));
        d.Field("enabled", static_cast<bool Derived::*>(&Collider::enabled_));
        d.Field("material", static_cast<PhysicsMaterial Derived::*>(&Collider::material_));
    }
    // A concrete collider calls this after changing one of its own shape fields.
    void ShapeChanged();

  private:
    friend class detail::WorldState;

    // The shape to build, in local units; the world asks for it when the collider joins the
    // world and after ShapeChanged. Only the world calls it: an exit call for a collider that
    // is being destroyed passes it as a Collider whose concrete part is already gone.
    virtual ColliderShape Shape() const = 0;

    bool isTrigger_ = false;
    Vec3 center_;
    bool enabled_ = true;
    PhysicsMaterial material_;
    detail::WorldState* world_ = nullptr;
    detail::ColliderRecord* record_ = nullptr;
};

}  // namespace platform
