#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Ids.h"

namespace platform {

// The instances made by one instancing call, indexed like the prefab's objects and components.
// Component configuration uses it to turn references inside the prefab into live pointers.
class InstanceMap {
  public:
    GameObject* Object(int objectIndex) const;
    Component* ComponentAt(int objectIndex, int componentIndex) const;
    std::size_t ObjectCount() const { return objects_.size(); }

  private:
    friend class Scene;
    std::vector<GameObject*> objects_;
    // Every object's components, one object after the other; object i's start at
    // firstComponent_[i] and end where object i + 1's start.
    std::vector<Component*> components_;
    std::vector<std::size_t> firstComponent_;
};

struct PrefabComponent {
    // Type name as registered, for messages and tools.
    std::string type;
    std::function<std::unique_ptr<Component>()> create;
    // Sets the designer fields; may be empty. Runs after every object and component of the
    // instance exists and before any Created hook.
    std::function<void(Component&, const InstanceMap&)> configure;
};

struct PrefabObject {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale{1.0f, 1.0f, 1.0f};
    int parent = -1;  // index of the parent in Prefab::objects; -1 only for the root
    std::vector<PrefabComponent> components;
};

// A tree of objects to instance: objects[0] is the root, and every object comes after its
// parent. Immutable once built, so one prefab can be shared by many instancing calls.
struct Prefab {
    std::string path;  // where it came from, for messages
    std::vector<PrefabObject> objects;
    // What the configure steps read, if they read from shared data: kept as long as they are.
    std::shared_ptr<const void> keepAlive;
};

using PrefabPtr = std::shared_ptr<const Prefab>;

}  // namespace platform
