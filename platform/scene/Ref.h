#pragma once

#include "platform/scene/Ids.h"
#include "platform/scene/Scene.h"

namespace platform {

// A weak handle to a GameObject: reads as empty once the object is gone (after the end of the
// frame in which it was destroyed). Safe to keep across frames.
class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(GameObject* object);                         // NOLINT: implicit, like a pointer
    ObjectRef(GameObject& object) : ObjectRef(&object) {}  // NOLINT

    GameObject* Get() const { return scene_ ? scene_->Resolve(id_) : nullptr; }
    GameObject* operator->() const { return Get(); }
    GameObject& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const ObjectRef& other) const { return Get() == other.Get(); }

  private:
    Scene* scene_ = nullptr;
    ObjectId id_;
};

// A weak handle to a component of type T, with the same rules as ObjectRef.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* component) {  // NOLINT: implicit, like a pointer
        if (component != nullptr) {
            scene_ = &component->GetScene();
            id_ = component->Id();
        }
    }
    Ref(T& component) : Ref(&component) {}  // NOLINT

    T* Get() const { return scene_ ? static_cast<T*>(scene_->Resolve(id_)) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }

  private:
    Scene* scene_ = nullptr;
    ComponentId id_;
};

inline ObjectRef::ObjectRef(GameObject* object) {
    if (object != nullptr) {
        scene_ = &object->GetScene();
        id_ = object->Id();
    }
}

}  // namespace platform
