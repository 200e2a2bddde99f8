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
}  // namespace

void Transform::MarkSubtreeChanged() {
    // Iterative walk: a deep level must not cost stack depth.
    std::vector<Transform*>& stack = owner_->GetScene().scratchTransforms_;
    const std::size_t base = stack.size();
    stack.push_back(this);
    while (stack.size() > base) {
        Transform* t = stack.back();
        stack.pop_back();
        t->worldDirty_ = true;
        ++t->changeStamp_;
        if (t->positionCached_)
            t->DropCachedPosition();
        if (t->watchers_ != 0)
            owner_->GetScene().NoteWatchedChange(*t);
        for (Transform* child : t->children_)
            stack.push_back(child);
    }
}

void Transform::DropCachedPosition() {
    positionCached_ = false;
    Scene& scene = owner_->GetScene();
    scene.objectSlots_[slot_].positionCached = false;
    ++scene.positionVersions_[slot_];
}

void Transform::SetLocalRotation(const Quat& rotation) {
    localRotation_ = rotation.Normalized();
    MarkChanged();
}

void Transform::SetLocalPlacement(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    localPosition_ = position;
    localRotation_ = rotation.Normalized();
    localScale_ = scale;
    MarkChanged();
}

void Transform::ComputeWorld() const {
    if (parent_ == nullptr) {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    } else {
        const Transform& p = *parent_;
        p.RefreshWorld();
        worldPosition_ =
            p.worldPosition_ + p.worldRotation_.Rotate(p.worldScale_.Scaled(localPosition_));
        worldRotation_ = (p.worldRotation_ * localRotation_).Normalized();
        worldScale_ = p.worldScale_.Scaled(localScale_);
    }
    worldDirty_ = false;
}

void Transform::SetPosition(const Vec3& worldPosition) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition);
}

void Transform::SetRotation(const Quat& worldRotation) {
    SetLocalRotation(parent_ ? parent_->Rotation().Conjugate() * worldRotation : worldRotation);
}

Vec3 Transform::TransformPoint(const Vec3& localPoint) const {
    RefreshWorld();
    return worldPosition_ + worldRotation_.Rotate(worldScale_.Scaled(localPoint));
}

Vec3 Transform::InverseTransformPoint(const Vec3& worldPoint) const {
    RefreshWorld();
    return worldRotation_.Conjugate()
        .Rotate(worldPoint - worldPosition_)
        .Scaled(SafeInverse(worldScale_));
}

Vec3 Transform::TransformDirection(const Vec3& localDirection) const {
    RefreshWorld();
    return worldRotation_.Rotate(localDirection);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == &ancestor)
            return true;
    }
    return false;
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* child : children_) {
        if (child->Owner().Name() == name)
            return child;
    }
    return nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorldPlacement) {
    assert((parent == nullptr || !parent->IsChildOf(*this)) &&
           "SetParent: an object cannot become a child of itself or of its own descendant");
    if (parent == parent_)
        return;
    RefreshWorld();
    const Vec3 beforePosition = worldPosition_;
    const Quat beforeRotation = worldRotation_;
    const Vec3 beforeScale = worldScale_;
    Scene& scene = owner_->GetScene();
    if (parent_ != nullptr) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else {
        scene.RemoveRoot(*this);
    }
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->children_.push_back(this);
    } else {
        scene.AddRoot(*this);
    }
    if (keepWorldPlacement) {
        if (parent_ == nullptr) {
            localPosition_ = beforePosition;
            localRotation_ = beforeRotation;
            localScale_ = beforeScale;
        } else {
            const Transform& p = *parent_;
            p.RefreshWorld();
            localPosition_ = p.InverseTransformPoint(beforePosition);
            localRotation_ = (p.worldRotation_.Conjugate() * beforeRotation).Normalized();
            localScale_ = beforeScale.Scaled(SafeInverse(p.worldScale_));
        }
    }
    MarkChanged();
    owner_->RefreshActiveInHierarchy();
    scene.MarkStructureChanged();
}

}  // namespace platform
