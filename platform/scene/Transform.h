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

    Vec3 Position() const {
        RefreshWorld();
        return worldPosition_;
    }
    Quat Rotation() const {
        RefreshWorld();
        return worldRotation_;
    }
    // World scale as the product of the chain's scales (exact for uniform scales).
    Vec3 LossyScale() const {
        RefreshWorld();
        return worldScale_;
    }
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
    // ancestor. Counted per transform: compare with a value stored from this same transform to
    // see whether the object moved (stamps of different objects are not comparable).
    std::uint64_t ChangeStamp() const { return changeStamp_; }

  private:
    friend class Scene;
    friend class GameObject;
    // Brings the cached world values up to date when a change made them stale.
    void RefreshWorld() const {
        if (worldDirty_)
            ComputeWorld();
    }
    void ComputeWorld() const;
    // Marks this transform's world placement (and its subtree's) as changed.
    void MarkChanged();
    void MarkSubtreeChanged();
    void DropCachedPosition();

    // The first 64 bytes hold what a local write of a leaf and a world-position read touch: a
    // pooled GameObject (SmallObjectPool) starts on a cache line with its transform, so that a
    // pass that moves many objects reads one line of each.
    mutable bool worldDirty_ = true;
    // Whether the scene's position cache holds this object's world position (Scene::
    // TryGetWorldPosition); a change of the world placement drops it.
    mutable bool positionCached_ = false;
    // Watchers of this object's changes (Scene::WatchChanges).
    std::uint16_t watchers_ = 0;
    std::uint32_t slot_ = 0;  // the owner's slot in its scene
    std::uint64_t changeStamp_ = 0;
    Vec3 localPosition_;
    mutable Vec3 worldPosition_;
    std::vector<Transform*> children_;
    Transform* parent_ = nullptr;
    Quat localRotation_;
    Vec3 localScale_{1.0f, 1.0f, 1.0f};
    mutable Quat worldRotation_;
    mutable Vec3 worldScale_{1.0f, 1.0f, 1.0f};
    GameObject* owner_;
    // Whether it is on the scene's list of watched changes now.
    bool listedChange_ = false;
};

// Inline: tweens and the physics write-back set thousands of these a frame, mostly on leaves that
// nobody watches, where a write is a few stores.
inline void Transform::MarkChanged() {
    if (!children_.empty() || positionCached_ || watchers_ != 0) {
        MarkSubtreeChanged();
        return;
    }
    worldDirty_ = true;
    ++changeStamp_;
}

inline void Transform::SetLocalPosition(const Vec3& position) {
    localPosition_ = position;
    MarkChanged();
}

inline void Transform::SetLocalScale(const Vec3& scale) {
    localScale_ = scale;
    MarkChanged();
}

}  // namespace platform
