#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/compat/BitCast.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Ids.h"
#include "platform/scene/SmallObjectPool.h"

namespace platform {

// Placement of one GameObject: local position, rotation and scale relative to its parent, and
// the tree links. World values are derived from the parent chain and cached until a change.
//
// A transform holds only what a world-position read and a leaf's local move touch (48 bytes,
// four to three cache lines); the owner, the tree links, rotation and scale (Cold) lie in the
// owning object. Transforms come from a pool of their own, so the transforms of objects made in
// a row are neighbours: a pass that reads the positions of many objects walks one dense run.
class Transform {
  public:
    // The rest of a transform, read off the hot paths; the owning GameObject holds it.
    struct Cold {
        GameObject* owner = nullptr;
        std::uint32_t slot = 0;  // the owner's slot in its scene
        Transform* parent = nullptr;
        std::vector<Transform*> children;
        Quat localRotation;
        Vec3 localScale{1.0f, 1.0f, 1.0f};
        Quat worldRotation;
        Vec3 worldScale{1.0f, 1.0f, 1.0f};
        // worldRotation and worldScale are stale (only ever set with the transform's
        // worldDirty_); a move of positions alone leaves them as they are.
        bool rotationDirty = true;
    };

    // `cold` lives in the owner, which sets cold.owner.
    explicit Transform(Cold& cold) : cold_(&cold) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    static void* operator new(std::size_t bytes) {
        return SmallObjectPool::Allocate(bytes, SmallObjectPool::Arena::kTransforms);
    }
    static void operator delete(void* pointer, std::size_t bytes) noexcept {
        SmallObjectPool::Free(pointer, bytes, SmallObjectPool::Arena::kTransforms);
    }

    GameObject& Owner() const { return *cold_->owner; }

    const Vec3& LocalPosition() const { return localPosition_; }
    const Quat& LocalRotation() const { return cold_->localRotation; }
    const Vec3& LocalScale() const { return cold_->localScale; }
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
        return cold_->worldRotation;
    }
    // World scale as the product of the chain's scales (exact for uniform scales).
    Vec3 LossyScale() const {
        RefreshWorld();
        return cold_->worldScale;
    }
    void SetPosition(const Vec3& worldPosition);
    void SetRotation(const Quat& worldRotation);

    Vec3 TransformPoint(const Vec3& localPoint) const;
    Vec3 InverseTransformPoint(const Vec3& worldPoint) const;
    Vec3 TransformDirection(const Vec3& localDirection) const;

    Transform* Parent() const { return cold_->parent; }
    // Reparents; with keepWorldPlacement the world position, rotation and scale stay as they
    // are, otherwise the local values stay and the world placement follows the new parent.
    // A null parent makes the object a root of its scene.
    void SetParent(Transform* parent, bool keepWorldPlacement = true);
    std::size_t ChildCount() const { return cold_->children.size(); }
    Transform& Child(std::size_t index) const { return *cold_->children[index]; }
    std::span<Transform* const> Children() const { return cold_->children; }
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
    // The same for a change of the local position alone: the world rotations and scales of the
    // subtree do not depend on it, so they stay as they are and only positions are worked out
    // again.
    void MarkPositionChanged();
    // kRotations: the world rotations and scales of the subtree go stale too.
    template <bool kRotations>
    void MarkSubtreeChanged();
    template <bool kRotations>
    void MarkNode(Scene& scene);
    // Marks the leaves at the end of a child list on the spot; returns how many entries before
    // them (up to and with the last inner node) are still to be walked.
    template <bool kRotations>
    static std::size_t MarkTrailingLeaves(Scene& scene, const std::vector<Transform*>& children);
    // The walk of MarkSubtreeChanged from the back of the list `first`, `count` long.
    template <bool kRotations>
    [[gnu::noinline]] static void MarkWaiting(Scene& scene, Transform* const* first,
                                              std::size_t count);
    // The walk of MarkSubtreeChanged over what waits on the scene's stack above `base`.
    template <bool kRotations>
    static void MarkFromStack(Scene& scene, std::size_t base);
    void DropCachedPosition(Scene& scene);
    // The children list changed: keeps hasChildren_ equal to !cold_->children.empty().
    void NoteChildren() { hasChildren_ = !cold_->children.empty(); }

    // The cached world position is stale; with cold_->rotationDirty the world rotation and
    // scale are too.
    mutable bool worldDirty_ = true;
    // Whether the scene's position cache holds this object's world position (Scene::
    // TryGetWorldPosition); a change of the world placement drops it.
    mutable bool positionCached_ = false;
    bool hasChildren_ = false;  // a leaf's change needs no walk
    // Whether it is on the scene's list of watched changes now.
    bool listedChange_ = false;
    // Watchers of this object's changes (Scene::WatchChanges).
    std::uint16_t watchers_ = 0;
    std::uint64_t changeStamp_ = 0;
    Vec3 localPosition_;
    mutable Vec3 worldPosition_;
    Cold* cold_;
};
static_assert(sizeof(Transform) <= 48, "Transform: keep it to the fields of the hot paths");

// Inline: tweens and the physics write-back set thousands of these a frame, mostly on leaves that
// nobody watches, where a write is a few stores.
inline void Transform::MarkChanged() {
    if (hasChildren_ || positionCached_ || watchers_ != 0) {
        MarkSubtreeChanged<true>();
        return;
    }
    worldDirty_ = true;
    cold_->rotationDirty = true;
    ++changeStamp_;
}

inline void Transform::MarkPositionChanged() {
    if (hasChildren_ || positionCached_ || watchers_ != 0) {
        MarkSubtreeChanged<false>();
        return;
    }
    worldDirty_ = true;
    ++changeStamp_;
}

// Bit for bit the same value: writing it again would leave every world value as it is, so such a
// write is no change (no stamp, no watcher, no walk of the subtree).
// Compared as x and y together, then z: words the registers hold, with no copy through memory.
inline bool SameBits(const Vec3& a, const Vec3& b) {
    using Pair = std::array<float, 2>;
    return BitCast<std::uint64_t>(Pair{a.x, a.y}) == BitCast<std::uint64_t>(Pair{b.x, b.y}) &&
           BitCast<std::uint32_t>(a.z) == BitCast<std::uint32_t>(b.z);
}

inline void Transform::SetLocalPosition(const Vec3& position) {
    if (SameBits(position, localPosition_))
        return;
    localPosition_ = position;
    MarkPositionChanged();
}

inline bool SameBits(const Quat& a, const Quat& b) {
    using Pair = std::array<float, 2>;
    return BitCast<std::uint64_t>(Pair{a.x, a.y}) == BitCast<std::uint64_t>(Pair{b.x, b.y}) &&
           BitCast<std::uint64_t>(Pair{a.z, a.w}) == BitCast<std::uint64_t>(Pair{b.z, b.w});
}

inline void Transform::SetLocalScale(const Vec3& scale) {
    if (SameBits(scale, cold_->localScale))
        return;
    cold_->localScale = scale;
    MarkChanged();
}

}  // namespace platform
