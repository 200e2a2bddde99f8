#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Ids.h"

namespace platform {

// Placement of one GameObject: local position, rotation and scale relative to its parent, and
// the tree links. World values are derived from the parent chain and cached until a change.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& Owner() const { return *owner_; }

    const Vec3& LocalPosition() const { return localPosition_; }
    const Quat& LocalRotation() const { return localRotation_; }
    const Vec3& LocalScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& position);
    void SetLocalRotation(const Quat& rotation);
    void SetLocalScale(const Vec3& scale);
    void SetLocalPlacement(const Vec3& position, const Quat& rotation, const Vec3& scale);

    Vec3 Position() const { return worldDirty_ ? World().position : world_.position; }
    Quat Rotation() const { return worldDirty_ ? World().rotation : world_.rotation; }
    // World scale as the product of the chain's scales (exact for uniform scales).
    Vec3 LossyScale() const;
    void SetPosition(const Vec3& worldPosition);
    void SetRotation(const Quat& worldRotation);

    Vec3 TransformPoint(const Vec3& localPoint) const;
    Vec3 InverseTransformPoint(const Vec3& worldPoint) const;
    Vec3 TransformDirection(const Vec3& localDirection) const;

    Transform* Parent() const { return parent_; }
    // Reparents; with keepWorldPlacement the world position, rotation and scale stay as they
    // are, otherwise the local values stay and the world placement follows the new parent.
    // A null parent makes the object a root of its scene.
    void SetParent(Transform* parent, bool keepWorldPlacement = true);
    std::size_t ChildCount() const { return children_.size(); }
    Transform& Child(std::size_t index) const { return *children_[index]; }
    std::span<Transform* const> Children() const { return children_; }
    // The direct child with this name, or null.
    Transform* Find(std::string_view name) const;
    bool IsChildOf(const Transform& ancestor) const;

    // Increases whenever the world placement of this transform changes, also through an
    // ancestor. Compare with a stored value to see whether the object moved.
    std::uint64_t ChangeStamp() const { return changeStamp_; }

  private:
    friend class Scene;
    friend class GameObject;
    struct WorldPose {
        Vec3 position;
        Quat rotation;
        Vec3 scale{1.0f, 1.0f, 1.0f};
    };
    const WorldPose& World() const;
    void MarkChanged();

    void DropCachedPosition();

    // Hot first: reading a world position touches only the start of the object.
    mutable bool worldDirty_ = true;
    // Whether the scene's position cache holds this object's world position (Scene::
    // TryGetWorldPosition); a change of the world placement drops it.
    mutable bool positionCached_ = false;
    std::uint32_t slot_ = 0;  // the owner's slot in its scene
    mutable WorldPose world_;
    Transform* parent_ = nullptr;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_{1.0f, 1.0f, 1.0f};
    std::uint64_t changeStamp_ = 0;
    // Watchers of this object's changes (Scene::WatchChanges), and whether it is on the
    // scene's list of watched changes now.
    std::uint16_t watchers_ = 0;
    bool listedChange_ = false;
    GameObject* owner_;
    std::vector<Transform*> children_;
};

}  // namespace platform
