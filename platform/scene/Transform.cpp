#include "platform/scene/Transform.h"

#include <algorithm>
#include <cassert>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {

namespace {
std::uint64_t g_changeCounter = 0;

Vec3 SafeInverse(const Vec3& s) {
    auto inv = [](float v) { return std::fabs(v) < 1e-12f ? 0.0f : 1.0f / v; };
    return {inv(s.x), inv(s.y), inv(s.z)};
}
}  // namespace

void Transform::MarkChanged() {
    // Iterative walk: a deep level must not cost stack depth.
    const std::uint64_t stamp = ++g_changeCounter;
    if (children_.empty()) {  // the common case: a leaf needs no walk
        worldDirty_ = true;
        changeStamp_ = stamp;
        if (positionCached_)
            DropCachedPosition();
        if (watchers_ != 0)
            owner_->GetScene().NoteWatchedChange(*this);
        return;
    }
    std::vector<Transform*>& stack = owner_->GetScene().scratchTransforms_;
    const std::size_t base = stack.size();
    stack.push_back(this);
    while (stack.size() > base) {
        Transform* t = stack.back();
        stack.pop_back();
        t->worldDirty_ = true;
        t->changeStamp_ = stamp;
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

void Transform::SetLocalPosition(const Vec3& position) {
    localPosition_ = position;
    MarkChanged();
}

void Transform::SetLocalRotation(const Quat& rotation) {
    localRotation_ = rotation.Normalized();
    MarkChanged();
}

void Transform::SetLocalScale(const Vec3& scale) {
    localScale_ = scale;
    MarkChanged();
}

void Transform::SetLocalPlacement(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    localPosition_ = position;
    localRotation_ = rotation.Normalized();
    localScale_ = scale;
    MarkChanged();
}

const Transform::WorldPose& Transform::World() const {
    if (!worldDirty_)
        return world_;
    if (parent_ == nullptr) {
        world_ = {localPosition_, localRotation_, localScale_};
    } else {
        const WorldPose& p = parent_->World();
        world_.position = p.position + p.rotation.Rotate(p.scale.Scaled(localPosition_));
        world_.rotation = (p.rotation * localRotation_).Normalized();
        world_.scale = p.scale.Scaled(localScale_);
    }
    worldDirty_ = false;
    return world_;
}

Vec3 Transform::LossyScale() const {
    return World().scale;
}

void Transform::SetPosition(const Vec3& worldPosition) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition);
}

void Transform::SetRotation(const Quat& worldRotation) {
    SetLocalRotation(parent_ ? parent_->Rotation().Conjugate() * worldRotation : worldRotation);
}

Vec3 Transform::TransformPoint(const Vec3& localPoint) const {
    const WorldPose& w = World();
    return w.position + w.rotation.Rotate(w.scale.Scaled(localPoint));
}

Vec3 Transform::InverseTransformPoint(const Vec3& worldPoint) const {
    const WorldPose& w = World();
    return w.rotation.Conjugate().Rotate(worldPoint - w.position).Scaled(SafeInverse(w.scale));
}

Vec3 Transform::TransformDirection(const Vec3& localDirection) const {
    return World().rotation.Rotate(localDirection);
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
    const WorldPose before = World();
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
            localPosition_ = before.position;
            localRotation_ = before.rotation;
            localScale_ = before.scale;
        } else {
            const WorldPose& p = parent_->World();
            localPosition_ = parent_->InverseTransformPoint(before.position);
            localRotation_ = (p.rotation.Conjugate() * before.rotation).Normalized();
            localScale_ = before.scale.Scaled(SafeInverse(p.scale));
        }
    }
    MarkChanged();
    owner_->RefreshActiveInHierarchy();
    scene.MarkStructureChanged();
}

}  // namespace platform
