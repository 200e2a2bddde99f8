#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Ids.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Proximity.h"
#include "platform/scene/ServiceRegistry.h"

namespace platform {

// Owns the objects of one running world in a tree and runs their component hooks.
//
// Order is deterministic: objects in tree order (roots in the order they became roots, then
// depth first), components in their order on the object, both after ExecutionOrder. Hook lists
// are rebuilt when the tree changes; a component added during a pass runs from the next pass.
// Destroy only marks: the object and its subtree keep working until FlushDestroyed, which the
// frame runs last.
class Scene {
  public:
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    GameObject& CreateObject(std::string name, Transform* parent = nullptr);

    // Copies the prefab's tree. Without a parent the root takes the prefab's placement as its
    // world placement. With a parent, the prefab's root placement is local to the parent, or,
    // with keepWorldPlacement, it is taken as a world placement that the parenting keeps.
    // Fields are configured for the whole tree, then Created runs for it in tree order, all
    // inside this call.
    GameObject& Instantiate(const Prefab& prefab, Transform* parent = nullptr,
                            bool keepWorldPlacement = false);

    // Marks the object and its subtree for removal at the end of the frame. Repeated calls and
    // calls on an object whose ancestor is already marked are harmless.
    void Destroy(GameObject& object);

    GameObject* Resolve(ObjectId id) const;
    Component* Resolve(ComponentId id) const;
    // The world position of the object `id` names (its Transform::Position), through a cache
    // the scene keeps beside each object's handle slot: a pass that reads the positions of many
    // objects in a row touches one dense array instead of every object. False (and `position`
    // untouched) when the object is gone.
    bool TryGetWorldPosition(ObjectId id, Vec3& position) const;

    std::span<Transform* const> Roots() const { return roots_; }
    // First object whose path of names from a root matches, e.g. "Canvas/TopBar/Level".
    GameObject* FindByPath(std::string_view path) const;
    // Path of names from the root, for messages.
    static std::string PathOf(const GameObject& object);

    ServiceRegistry& Services() { return services_; }
    // Distance watches of this scene's components; RunTicks runs its pass first.
    Proximity& GetProximity() { return proximity_; }

    // The passes of one frame, called by the runtime in its fixed order.
    void RunFirstFrames();
    // The proximity pass (GetProximity), then the frame ticks.
    void RunTicks(float deltaSeconds);
    void RunPhysicsSteps(float stepSeconds);
    void RunLateTicks(float deltaSeconds);
    // Calls TriggerEnter / TriggerExit on every component of `object`, if it is still active.
    void SendTriggerEnter(GameObject& object, Collider& other);
    void SendTriggerExit(GameObject& object, Collider& other);
    // Removes every object marked by Destroy.
    void FlushDestroyed();
    // Removes every object at once, children before parents (shutdown: the owner calls it while
    // the engine systems that components release themselves from still exist).
    void Clear();

    std::size_t ObjectCount() const { return liveObjects_; }
    // Objects removed so far. While it stays the same, every id that resolved still does, so
    // a holder of many ids can skip checking them again.
    std::uint64_t DestroyedObjectCount() const { return destroyedObjects_; }
    // Increases whenever an object or component is added or removed, or an object moves to
    // another parent: while it stays the same, a search up or down the tree finds the same.
    std::uint64_t StructureVersion() const { return structureVersion_; }

    // Watched changes, for one engine system that mirrors objects (the physics world), so that
    // it need not compare every object it mirrors each time. An object with at least one watch
    // is listed once, until the next TakeWatchedChanges, when its world placement (also through
    // an ancestor or a reparenting) or its active-in-hierarchy flag changes. Watches count:
    // each WatchChanges is undone by one UnwatchChanges.
    void WatchChanges(GameObject& object);
    void UnwatchChanges(GameObject& object);
    // Moves the listed objects into `changed` (cleared first), in the order they changed. An
    // object destroyed since it was listed reads as gone (Resolve gives null).
    void TakeWatchedChanges(std::vector<ObjectId>& changed);

  private:
    friend class Component;
    friend class GameObject;
    friend class Proximity;
    friend class Transform;

    struct ObjectSlot {
        std::unique_ptr<GameObject> object;
        std::uint32_t generation = 1;
        // The object's world position while its transform's positionCached_ is set.
        bool positionCached = false;
        Vec3 position;
    };
    Vec3 CachedWorldPosition(std::uint32_t slot) const;  // of a live object
    Vec3 FillCachedPosition(std::uint32_t slot) const;
    struct ComponentSlot {
        Component* component = nullptr;
        std::uint32_t generation = 1;
        std::uint32_t proximityEntry = Proximity::kNoEntry;  // the component's distance watch
    };

    ObjectId AllocateObjectSlot(std::unique_ptr<GameObject> object);
    ComponentId AllocateComponentSlot(Component* component);
    void FreeComponentSlot(ComponentId id);
    void AddRoot(Transform& transform);
    void RemoveRoot(Transform& transform);
    void MarkStructureChanged() {
        listsDirty_ = true;
        ++structureVersion_;
    }
    void RunCreated(GameObject& object);  // Created for the active subtree
    void NoteWatchedChange(Transform& transform);
    void RunCreatedFor(Component& component);
    void RebuildHookLists();
    // After removals only: the order without them (DropRemovedHooks); then, for both, the runs
    // of each type, the indices and the bits.
    void DropRemovedHooks();
    void IndexHookLists();
    void ForgetHooks(Component& component);  // a component on its way out
    void DestroyNow(GameObject& object);

    mutable std::vector<ObjectSlot> objectSlots_;
    // One count per object slot, beside objectSlots_ and dense: raised whenever a position the
    // cache held is dropped (Transform::DropCachedPosition) and whenever the slot is freed or
    // taken, so that a reader that keeps copies of cached positions (Proximity) finds the ones
    // to read again by comparing counts. Unchanged, the copy equals the object's position.
    std::vector<std::uint32_t> positionVersions_;
    std::vector<std::uint32_t> freeObjectSlots_;
    std::vector<ComponentSlot> componentSlots_;
    std::vector<std::uint32_t> freeComponentSlots_;
    std::vector<Transform*> roots_;
    std::vector<GameObject*> destroyQueue_;
    // DestroyNow's lists, kept for their room: a scene is torn down root by root.
    std::vector<GameObject*> destroyOrder_;
    std::vector<GameObject*> destroyStack_;
    std::vector<Component*> pendingFirstFrame_;
    // The components that have a hook (tick, physics step or late tick), in the order the hooks
    // run: tree order, then ExecutionOrder. Rebuilt when the tree changes. Each hook keeps one
    // bit per entry, set while that hook would run (Component::Runnable): activation changes,
    // first frames and switched-off ticks update the bits at once, so a pass walks only what
    // runs and skips switched-off objects by whole words.
    enum HookKind : std::uint8_t { kTickHook, kPhysicsHook, kLateHook, kHookKinds };
    void RunHook(HookKind hook, HookRunFunction HookRunFunctions::*which, float seconds);
    void RefreshRunnable(Component& component);

    std::vector<Component*> hookOrder_;
    std::vector<const HookRunFunctions*> hookTypes_;  // each entry's run functions
    // Per entry: where the run of neighbours with the same run functions ends (an index past).
    std::vector<std::uint32_t> hookRunEnds_;
    std::vector<std::uint64_t> runnable_[kHookKinds];
    // False while every component waiting for its first frame also waits for its object to be
    // switched on (and the list is in ExecutionOrder), so that a pass would change nothing.
    bool firstFramesReady_ = false;
    std::vector<Transform*> scratchTransforms_;
    std::vector<ObjectId> watchedChanges_;
    std::size_t liveObjects_ = 0;
    std::uint64_t destroyedObjects_ = 0;
    std::uint64_t structureVersion_ = 0;
    bool listsDirty_ = true;
    bool hooksRemoved_ = false;  // entries of hookOrder_ were cleared since it was indexed
    bool tearingDown_ = false;
    ServiceRegistry services_;
    Proximity proximity_{*this};
};

// Inline: tweens, routines and handles resolve their targets on every frame.
inline GameObject* Scene::Resolve(ObjectId id) const {
    if (id.index >= objectSlots_.size())
        return nullptr;
    const ObjectSlot& slot = objectSlots_[id.index];
    return slot.generation == id.generation ? slot.object.get() : nullptr;
}

inline Vec3 Scene::CachedWorldPosition(std::uint32_t slot) const {
    const ObjectSlot& entry = objectSlots_[slot];
    return entry.positionCached ? entry.position : FillCachedPosition(slot);
}

inline bool Scene::TryGetWorldPosition(ObjectId id, Vec3& position) const {
    if (id.index >= objectSlots_.size() || objectSlots_[id.index].generation != id.generation)
        return false;
    position = CachedWorldPosition(id.index);
    return true;
}

inline Component* Scene::Resolve(ComponentId id) const {
    if (id.index >= componentSlots_.size())
        return nullptr;
    const ComponentSlot& slot = componentSlots_[id.index];
    return slot.generation == id.generation ? slot.component : nullptr;
}

// Inline: a move of a watched object calls it for every watched node of the moved subtree.
inline void Scene::NoteWatchedChange(Transform& transform) {
    if (transform.listedChange_)
        return;
    transform.listedChange_ = true;
    watchedChanges_.push_back(transform.Owner().Id());
}

}  // namespace platform
