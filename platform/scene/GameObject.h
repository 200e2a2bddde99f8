#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ids.h"
#include "platform/scene/Transform.h"

namespace platform {

// A node of the scene tree: name, tag, layer, active flag, a Transform and components.
// Created and owned by its Scene; released only through Scene::Destroy.
// Cache-line aligned; its Transform lies apart from it, in a dense pool (see Transform).
class alignas(64) GameObject {
  public:
    GameObject(Scene& scene, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    static void* operator new(std::size_t bytes) {
        return SmallObjectPool::Allocate(PooledBytes(bytes));
    }
    static void operator delete(void* pointer, std::size_t bytes) noexcept {
        SmallObjectPool::Free(pointer, PooledBytes(bytes));
    }

    Scene& GetScene() const { return *scene_; }
    ObjectId Id() const { return id_; }
    Transform& GetTransform() { return *transform_; }
    const Transform& GetTransform() const { return *transform_; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    // Layer index 0..31; ray casts filter by layer masks.
    int Layer() const { return layer_; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Switching an object on runs the Created hook of components that have not had it.
    void SetActive(bool active);
    bool IsBeingDestroyed() const { return pendingDestroy_; }

    // Adds a component; Created runs at once when the object is active (and not being built by
    // an instancing call, which runs Created after the whole tree is in place).
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent: T must derive Component");
        auto component = Component::Make<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    Component& Attach(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* typed = dynamic_cast<T*>(c.get()))
                return typed;
        }
        return nullptr;
    }
    // This object's component of type T, else the nearest ancestor's.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform_.get(); t != nullptr; t = t->Parent()) {
            if (T* found = t->Owner().GetComponent<T>())
                return found;
        }
        return nullptr;
    }
    // Components of type T on this object and its descendants, in tree order.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = true) const {
        std::vector<T*> found;
        CollectInChildren<T>(*this, includeInactive, found);
        return found;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  private:
    friend class Scene;
    friend class Transform;
    // Objects made in a row lie an odd number of cache lines apart. With an even stride (an
    // object is four lines) the first lines of neighbours, which passes over many objects read,
    // map to a fraction of the cache's sets and evict each other while most of the cache stands
    // empty; one spare line per object spreads them over every set.
    static constexpr std::size_t PooledBytes(std::size_t bytes) {
        constexpr std::size_t kLine = 64;
        const std::size_t lines = (bytes + kLine - 1) / kLine;
        return (lines % 2 == 0 ? lines + 1 : lines) * kLine;
    }
    template <class T>
    static void CollectInChildren(const GameObject& object, bool includeInactive,
                                  std::vector<T*>& found) {
        if (!includeInactive && !object.activeInHierarchy_)
            return;
        for (const auto& c : object.components_) {
            if (auto* typed = dynamic_cast<T*>(c.get()))
                found.push_back(typed);
        }
        for (Transform* child : object.transform_->Children()) {
            CollectInChildren<T>(child->Owner(), includeInactive, found);
        }
    }
    void RefreshActiveInHierarchy();
    void MirrorActiveFlag();

    // The first line holds what passes over many objects read beside the transform (the
    // physics world's checks of its bodies and colliders): the transform, flags, id and layer.
    std::unique_ptr<Transform> transform_;  // never null
    Scene* scene_;
    ObjectId id_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool pendingDestroy_ = false;
    bool building_ = false;  // inside an instancing call: Created waits for the whole tree
    std::vector<std::unique_ptr<Component>> components_;
    std::string name_;
    std::string tag_ = "Untagged";
    Transform::Cold transformCold_;
};

inline Scene& Component::GetScene() const {
    return Object().GetScene();
}

}  // namespace platform
