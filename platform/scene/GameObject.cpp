/*
 * Keeps the active state of an object in step across its subtree, its components and the scene's
 * per-component records. SetActive starts a walk that recomputes each object's effective flag and
 * copies it into component bits and proximity watches; Created hooks run only after that walk.
 * Attach sets the bit of a new component itself, since no walk follows it.
 */
#include "platform/scene/GameObject.h"

#include "platform/scene/Scene.h"

namespace platform {

GameObject::GameObject(Scene& scene, std::string name)
    : transform_(std::make_unique<Transform>(transformCold_)),
      scene_(&scene),
      name_(std::move(name)) {
    transformCold_.owner = this;  // once the member is in place (it comes last)
}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    assert(layer >= 0 && layer < 32 && "SetLayer: layers are numbered 0 to 31");
    layer_ = layer;
}

// Under an inactive parent, switching on changes only activeSelf_: true && false leaves
// activeInHierarchy_ false, so no Created hook runs yet.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    RefreshActiveInHierarchy();
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
    assert(component && component->transform_ == nullptr &&
           "Attach: a component belongs to one object");
    // Taken before the move below empties the pointer; moving a unique_ptr leaves the component
    // where it is, so this reference and the address given to the scene stay valid.
    Component& ref = *component;
    ref.transform_ = transform_.get();
    ref.id_ = scene_->AllocateComponentSlot(&ref);
    if (activeInHierarchy_)
        ref.flags_ |= Component::kActiveBit;
    components_.push_back(std::move(component));
    scene_->MarkStructureChanged();
    if (activeInHierarchy_ && !building_)
        scene_->RunCreatedFor(ref);
    return ref;
}

void GameObject::MirrorActiveFlag() {
    for (auto& c : components_) {
        if (activeInHierarchy_) {
            c->flags_ |= Component::kActiveBit;
            // Created but waiting for its first frame: the next first-frame pass has work.
            if (c->created_ && !c->Started())
                scene_->firstFramesReady_ = true;
        } else {
            c->flags_ &= static_cast<std::uint8_t>(~Component::kActiveBit);
        }
        scene_->RefreshRunnable(*c);
        const std::uint32_t watch = scene_->componentSlots_[c->id_.index].proximityEntry;
        if (watch != Proximity::kNoEntry)
            scene_->proximity_.SetActive(watch, activeInHierarchy_);
    }
}

void GameObject::RefreshActiveInHierarchy() {
    // Depth-first over the subtree; an object is active in the hierarchy when it and every
    // ancestor are switched on.
    bool anyBecameActive = false;
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* object = stack.back();
        stack.pop_back();
        const Transform* parent = object->transform_->Parent();
        // A parent is updated before its children are pushed, so this reads its new flag.
        const bool parentActive = parent == nullptr || parent->Owner().activeInHierarchy_;
        const bool now = object->activeSelf_ && parentActive;
        if (now && !object->activeInHierarchy_)
            anyBecameActive = true;
        // Must compare before the flag is overwritten below, or the change would go unnoticed.
        if (now != object->activeInHierarchy_ && object->transform_->watchers_ != 0)
            scene_->NoteWatchedChange(*object->transform_);
        object->activeInHierarchy_ = now;
        object->MirrorActiveFlag();
        for (Transform* child : object->transform_->Children())
            stack.push_back(&child->Owner());
    }
    // Held back until the stack is empty, so hooks find the flags of the whole subtree settled and
    // cannot disturb the walk's raw pointers.
    if (anyBecameActive)
        scene_->RunCreated(*this);
}

}  // namespace platform
