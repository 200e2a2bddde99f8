#pragma once

#include "platform/log/Check.h"
#include "platform/scene/Ids.h"
#include "platform/scene/Scene.h"

namespace platform {

// A weak handle to a GameObject: reads as empty once the object is gone (after the end of the
// frame in which it was destroyed). Safe to keep across frames. Dereferencing (-> and *) an
// empty handle stops the program with a message; test the handle (or use Get) where it may be
// empty.
class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(GameObject* object);                         // NOLINT: implicit, like a pointer
    ObjectRef(GameObject& object) : ObjectRef(&object) {}  // NOLINT

    GameObject* Get() const { return scene_ ? scene_->Resolve(id_) : nullptr; }
    GameObject* operator->() const { return &**this; }
    GameObject& operator*() const {
        GameObject* object = Get();
        PLATFORM_CHECK(object != nullptr,
                       "ObjectRef: dereferenced an empty handle (never set, or its object was "
                       "destroyed); check the reference field in the asset file, or test the "
                       "handle before use");
        return *object;
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const ObjectRef& other) const { return Get() == other.Get(); }
    // The object's world position through the scene's cache (Scene::TryGetWorldPosition);
    // false when the handle is empty.
    bool TryGetWorldPosition(Vec3& position) const {
        return scene_ != nullptr && scene_->TryGetWorldPosition(id_, position);
    }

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
    T* operator->() const { return &**this; }
    T& operator*() const {
        T* component = Get();
        PLATFORM_CHECK(component != nullptr,
                       "Ref: dereferenced an empty component handle (never set, or its object "
                       "was destroyed); check the reference field in the asset file, or test "
                       "the handle before use");
        return *component;
    }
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
