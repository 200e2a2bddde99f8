#include "platform/scene/Transform.h"

#include <algorithm>
#include <cassert>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {

namespace {
Vec3 SafeInverse(const Vec3& s) {
    auto inv = [](float v) { return std::fabs(v) < 1e-12f ? 0.0f : 1.0f / v; };
    return {inv(s.x), inv(s.y), inv(s.z)};
}
// A scale of one on every axis: scaling by it (or by its inverse) gives the same bits, v * 1 == v,
// so the products can be left out. Most objects are not scaled.
bool IsUnit(const Vec3& s) {
    return s.x == 1.0f && s.y == 1.0f && s.z == 1.0f;
}
}  // namespace

// One transform's share of a change: its world values go stale, its stamp moves on, the scene's
// cached position of it is dropped and its watchers hear of it (once until they take the list).
template <bool kRotations>
inline void Transform::MarkNode(Scene& scene) {
    worldDirty_ = true;
    if constexpr (kRotations)
        cold_->rotationDirty = true;
    ++changeStamp_;
    if (positionCached_)
        DropCachedPosition(scene);
    if (watchers_ != 0)
        scene.NoteWatchedChange(*this);
}

template <bool kRotations>
inline std::size_t Transform::MarkTrailingLeaves(Scene& scene,
                                                 const std::vector<Transform*>& children) {
    std::size_t rest = children.size();
    while (rest > 0 && !children[rest - 1]->hasChildren_)
        children[--rest]->MarkNode<kRotations>(scene);
    return rest;
}

template <bool kRotations>
void Transform::MarkSubtreeChanged() {
    // Pre-order, the last child first, so watchers hear of the changes in that order. The
    // children that are leaves at the end of a list are marked on the spot (a walk would take
    // them next anyway), which is where most moved subtrees (an object and its parts) end; the
    // list up to its last inner node waits for MarkWaiting.
    Scene& scene = cold_->owner->GetScene();
    MarkNode<kRotations>(scene);
    if (!hasChildren_)
        return;
    const std::vector<Transform*>& children = cold_->children;
    const std::size_t rest = MarkTrailingLeaves<kRotations>(scene, children);
    if (rest > 0)
        MarkWaiting<kRotations>(scene, children.data(), rest);
}

// The rest of the walk, from the back of a list, on its own frame so that the common walk above
// pays for none of it. The lists waiting (one per level of the walk, and no copies of them) fit
// a small stack of this call's own for most trees; a deeper one carries on with the scene's, so
// a deep level does not cost call depth.
template <bool kRotations>
void Transform::MarkWaiting(Scene& scene, Transform* const* first, std::size_t count) {
    struct Waiting {
        Transform* const* first;
        std::size_t count;  // the list's first `count` entries are still to be walked
    };
    constexpr std::size_t kLevels = 16;
    Waiting waiting[kLevels];
    waiting[0] = {first, count};
    std::size_t levels = 1;
    for (;;) {
        Waiting& top = waiting[levels - 1];
        Transform* t = top.first[--top.count];
        if (top.count == 0)
            --levels;
        t->MarkNode<kRotations>(scene);
        if (t->hasChildren_) {
            const std::vector<Transform*>& children = t->cold_->children;
            const std::size_t rest = MarkTrailingLeaves<kRotations>(scene, children);
            if (rest > 0) {
                if (levels == kLevels) {
                    // Too deep for the small stack: everything waiting moves to the scene's,
                    // in the order the walk would take it.
                    std::vector<Transform*>& stack = scene.scratchTransforms_;
                    const std::size_t base = stack.size();
                    for (std::size_t level = 0; level < levels; ++level)
                        stack.insert(stack.end(), waiting[level].first,
                                     waiting[level].first + waiting[level].count);
                    stack.insert(stack.end(), children.begin(),
                                 children.begin() + static_cast<std::ptrdiff_t>(rest));
                    MarkFromStack<kRotations>(scene, base);
                    return;
                }
                waiting[levels++] = {children.data(), rest};
            }
        }
        if (levels == 0)
            return;
    }
}

template <bool kRotations>
void Transform::MarkFromStack(Scene& scene, std::size_t base) {
    std::vector<Transform*>& stack = scene.scratchTransforms_;
    while (stack.size() != base) {
        Transform* t = stack.back();
        stack.pop_back();
        t->MarkNode<kRotations>(scene);
        if (t->hasChildren_) {
            const std::vector<Transform*>& children = t->cold_->children;
            const std::size_t rest = MarkTrailingLeaves<kRotations>(scene, children);
            stack.insert(stack.end(), children.begin(),
                         children.begin() + static_cast<std::ptrdiff_t>(rest));
        }
    }
}

template void Transform::MarkSubtreeChanged<false>();
template void Transform::MarkSubtreeChanged<true>();

void Transform::DropCachedPosition(Scene& scene) {
    positionCached_ = false;
    scene.objectSlots_[cold_->slot].positionCached = false;
    ++scene.positionVersions_[cold_->slot];
}

void Transform::SetLocalRotation(const Quat& rotation) {
    const Quat normalized = rotation.Normalized();
    if (SameBits(normalized, cold_->localRotation))
        return;
    cold_->localRotation = normalized;
    MarkChanged();
}

void Transform::SetLocalPlacement(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Cold& cold = *cold_;
    const Quat normalized = rotation.Normalized();
    const bool turned =
        !SameBits(normalized, cold.localRotation) || !SameBits(scale, cold.localScale);
    if (!turned && SameBits(position, localPosition_))
        return;
    localPosition_ = position;
    if (!turned) {
        MarkPositionChanged();
        return;
    }
    cold.localRotation = normalized;
    cold.localScale = scale;
    MarkChanged();
}

// After a move of positions alone (rotationDirty_ clear) the world rotation and scale would come
// out of the same inputs as they did, so they are kept and only the position is worked out.
void Transform::ComputeWorld() const {
    Cold& cold = *cold_;
    const bool rotations = cold.rotationDirty;
    if (cold.parent == nullptr) {
        worldPosition_ = localPosition_;
        if (rotations) {
            cold.worldRotation = cold.localRotation;
            cold.worldScale = cold.localScale;
        }
    } else {
        const Transform& p = *cold.parent;
        p.RefreshWorld();
        const Cold& parentCold = *p.cold_;
        if (IsUnit(parentCold.worldScale)) {
            worldPosition_ = p.worldPosition_ + parentCold.worldRotation.Rotate(localPosition_);
            if (rotations)
                cold.worldScale = cold.localScale;
        } else {
            worldPosition_ = p.worldPosition_ + parentCold.worldRotation.Rotate(
                                                    parentCold.worldScale.Scaled(localPosition_));
            if (rotations)
                cold.worldScale = parentCold.worldScale.Scaled(cold.localScale);
        }
        if (rotations)
            cold.worldRotation = (parentCold.worldRotation * cold.localRotation).Normalized();
    }
    worldDirty_ = false;
    cold.rotationDirty = false;
}

void Transform::SetPosition(const Vec3& worldPosition) {
    const Transform* parent = cold_->parent;
    SetLocalPosition(parent ? parent->InverseTransformPoint(worldPosition) : worldPosition);
}

void Transform::SetRotation(const Quat& worldRotation) {
    const Transform* parent = cold_->parent;
    SetLocalRotation(parent ? parent->Rotation().Conjugate() * worldRotation : worldRotation);
}

Vec3 Transform::TransformPoint(const Vec3& localPoint) const {
    RefreshWorld();
    return worldPosition_ + cold_->worldRotation.Rotate(cold_->worldScale.Scaled(localPoint));
}

Vec3 Transform::InverseTransformPoint(const Vec3& worldPoint) const {
    RefreshWorld();
    const Cold& cold = *cold_;
    Vec3 local = cold.worldRotation.Conjugate().Rotate(worldPoint - worldPosition_);
    if (!IsUnit(cold.worldScale))
        local = local.Scaled(SafeInverse(cold.worldScale));
    return local;
}

Vec3 Transform::TransformDirection(const Vec3& localDirection) const {
    RefreshWorld();
    return cold_->worldRotation.Rotate(localDirection);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->cold_->parent) {
        if (t == &ancestor)
            return true;
    }
    return false;
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* child : cold_->children) {
        if (child->Owner().Name() == name)
            return child;
    }
    return nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorldPlacement) {
    assert((parent == nullptr || !parent->IsChildOf(*this)) &&
           "SetParent: an object cannot become a child of itself or of its own descendant");
    Cold& cold = *cold_;
    if (parent == cold.parent)
        return;
    RefreshWorld();
    const Vec3 beforePosition = worldPosition_;
    const Quat beforeRotation = cold.worldRotation;
    const Vec3 beforeScale = cold.worldScale;
    Scene& scene = cold_->owner->GetScene();
    if (cold.parent != nullptr) {
        auto& siblings = cold.parent->cold_->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
        cold.parent->NoteChildren();
    } else {
        scene.RemoveRoot(*this);
    }
    cold.parent = parent;
    if (parent != nullptr) {
        parent->cold_->children.push_back(this);
        parent->NoteChildren();
    } else {
        scene.AddRoot(*this);
    }
    if (keepWorldPlacement) {
        if (parent == nullptr) {
            localPosition_ = beforePosition;
            cold.localRotation = beforeRotation;
            cold.localScale = beforeScale;
        } else {
            const Transform& p = *parent;
            p.RefreshWorld();
            const Cold& parentCold = *p.cold_;
            localPosition_ = p.InverseTransformPoint(beforePosition);
            cold.localRotation =
                (parentCold.worldRotation.Conjugate() * beforeRotation).Normalized();
            cold.localScale = beforeScale.Scaled(SafeInverse(parentCold.worldScale));
        }
    }
    MarkChanged();
    cold_->owner->RefreshActiveInHierarchy();
    scene.MarkStructureChanged();
}

}  // namespace platform
