/*
 * Stores a world's objects and components in slots with a generation count, so an id kept after
 * its target is gone no longer resolves, and builds trees object by object or from a prefab. The
 * tick, physics and late hooks share one ordered list, with bits that say which entries run; a
 * tree change only marks that list, and the next pass rebuilds or compacts it first. Components go
 * through Created, then FirstFrame, then their hooks. Destroy marks a subtree and queues its top;
 * FlushDestroyed later has DestroyNow free it, components before objects.
 */
#include "platform/scene/Scene.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "platform/scene/Ref.h"

namespace platform {

// A negative or too large index gives null, so a configure function can pass on an index that
// names no object.
GameObject* InstanceMap::Object(int objectIndex) const {
    if (objectIndex < 0 || static_cast<std::size_t>(objectIndex) >= objects_.size())
        return nullptr;
    return objects_[static_cast<std::size_t>(objectIndex)];
}

// firstComponent_ holds running totals with one closing entry, so an object's components lie
// between its own entry and the next. Objects with 2, 0 and 3 components give {0, 2, 2, 5}:
// ComponentAt(2, 1) reads components_[3], and ComponentAt(1, 0) is null because 2 is not below 2.
Component* InstanceMap::ComponentAt(int objectIndex, int componentIndex) const {
    if (objectIndex < 0 || static_cast<std::size_t>(objectIndex) + 1 >= firstComponent_.size())
        return nullptr;
    const std::size_t first = firstComponent_[static_cast<std::size_t>(objectIndex)];
    const std::size_t end = firstComponent_[static_cast<std::size_t>(objectIndex) + 1];
    if (componentIndex < 0 || first + static_cast<std::size_t>(componentIndex) >= end)
        return nullptr;
    return components_[first + static_cast<std::size_t>(componentIndex)];
}

Scene::Scene() = default;

// Clear has to run in the body, while the members that component destructors and the slot
// bookkeeping use still exist.
Scene::~Scene() {
    Clear();
}

void Scene::Clear() {
    // DestroyNow takes its object out of roots_, which is what ends the loop below; a root created
    // by a destructor meanwhile is destroyed by the same loop.
    tearingDown_ = true;
    // Components are destroyed while the tree still stands, children before parents.
    while (!roots_.empty())
        DestroyNow(roots_.back()->Owner());
    // Both lists hold plain pointers into the objects just freed, so neither may outlive them.
    destroyQueue_.clear();
    pendingFirstFrame_.clear();
    tearingDown_ = false;
}

// Takes ownership of the object and gives it its id. A freed slot is reused before the arrays
// grow; its generation was raised when it was freed, so ids of the former occupant do not match
// the new object.
ObjectId Scene::AllocateObjectSlot(std::unique_ptr<GameObject> object) {
    std::uint32_t index;
    if (!freeObjectSlots_.empty()) {
        index = freeObjectSlots_.back();
        freeObjectSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(objectSlots_.size());
        objectSlots_.emplace_back();
        // Grows in step with objectSlots_, since one index serves both arrays.
        positionVersions_.push_back(0);
    }
    // Taking a slot counts as a position change, so a reader holding a copy from the former
    // occupant reads again.
    ++positionVersions_[index];
    // The reference is taken after the possible emplace_back, which can move the slots.
    ObjectSlot& slot = objectSlots_[index];
    const ObjectId id{index, slot.generation};
    object->id_ = id;
    object->transformCold_.slot = index;
    // A reused slot may still carry its former occupant's position.
    slot.positionCached = false;
    slot.object = std::move(object);
    ++liveObjects_;
    return id;
}

// The slot only points to the component; the object's components_ list owns it.
ComponentId Scene::AllocateComponentSlot(Component* component) {
    std::uint32_t index;
    if (!freeComponentSlots_.empty()) {
        index = freeComponentSlots_.back();
        freeComponentSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(componentSlots_.size());
        componentSlots_.emplace_back();
    }
    ComponentSlot& slot = componentSlots_[index];
    slot.component = component;
    return {index, slot.generation};
}

// Ends the component's distance watch, if it has one, and raises the generation so that handles
// read as empty from here on. DestroyNow calls it just before the destructor runs.
void Scene::FreeComponentSlot(ComponentId id) {
    ComponentSlot& slot = componentSlots_[id.index];
    if (slot.proximityEntry != Proximity::kNoEntry)
        proximity_.Remove(slot.proximityEntry);
    slot.component = nullptr;
    ++slot.generation;
    freeComponentSlots_.push_back(id.index);
}

void Scene::AddRoot(Transform& transform) {
    roots_.push_back(&transform);
}

void Scene::RemoveRoot(Transform& transform) {
    // From the back: the newest roots go first (a scene is torn down from its last root), and
    // the order of the others is kept.
    auto it = std::find(roots_.rbegin(), roots_.rend(), &transform);
    // A reverse iterator's base() lies one place after its element, hence the step. With roots {A,
    // B, C} and B found, it.base() is at C and std::next(it).base() is at B. A transform that is
    // no root changes nothing.
    if (it != roots_.rend())
        roots_.erase(std::next(it).base());
}

// Needs a live object in the slot. It is const yet writes to the slot, which is why objectSlots_
// is mutable.
Vec3 Scene::FillCachedPosition(std::uint32_t slot) const {
    ObjectSlot& entry = objectSlots_[slot];
    const Transform& transform = entry.object->GetTransform();
    entry.position = transform.Position();
    entry.positionCached = true;
    // The flag is kept on both sides: readers test the slot's without touching the object, and the
    // transform's own tells it that a cached copy exists to be dropped when it moves.
    transform.positionCached_ = true;
    return entry.position;
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& object = *owned;
    // The slot owns the object from here; the reference stays good because the object itself does
    // not move.
    AllocateObjectSlot(std::move(owned));
    Transform& transform = object.GetTransform();
    if (parent != nullptr) {
        transform.cold_->parent = parent;
        parent->cold_->children.push_back(&transform);
        parent->NoteChildren();
        // A child starts with its parent's state. Under a parent already marked by Destroy it is
        // marked too, so FlushDestroyed also clears its components from the first-frame list
        // before the subtree is freed.
        object.activeInHierarchy_ = parent->Owner().ActiveInHierarchy();
        object.pendingDestroy_ = parent->Owner().IsBeingDestroyed();
    } else {
        AddRoot(transform);
    }
    transform.MarkChanged();
    MarkStructureChanged();
    return object;
}

// Works in separate passes over the prefab: create the objects, attach the components, configure
// them, then run Created. Configuring can thus refer to any object or component of the tree, also
// later ones, and Created sees fields already set. The prefab must not be empty.
GameObject& Scene::Instantiate(const Prefab& prefab, Transform* parent, bool keepWorldPlacement) {
    assert(!prefab.objects.empty() && "Instantiate: the prefab has no root object");
    InstanceMap map;
    map.objects_.reserve(prefab.objects.size());
    map.firstComponent_.reserve(prefab.objects.size() + 1);
    std::size_t componentCount = 0;
    for (const PrefabObject& desc : prefab.objects)
        componentCount += desc.components.size();
    map.components_.reserve(componentCount);

    for (std::size_t i = 0; i < prefab.objects.size(); ++i) {
        const PrefabObject& desc = prefab.objects[i];
        // The order lets map.objects_[desc.parent] below be read while the map is still being
        // filled.
        assert((i == 0) == (desc.parent < 0) &&
               (i == 0 || static_cast<std::size_t>(desc.parent) < i) &&
               "Instantiate: prefab objects must come after their parent, the root first");
        Transform* parentTransform = nullptr;
        if (i == 0) {
            // To keep the world placement the root is first built without a parent, where local
            // and world placement are the same; SetParent attaches it once it is configured.
            parentTransform = keepWorldPlacement ? nullptr : parent;
        } else {
            parentTransform = &map.objects_[static_cast<std::size_t>(desc.parent)]->GetTransform();
        }
        GameObject& object = CreateObject(desc.name, parentTransform);
        // RunCreated passes over an object with this flag, so Created cannot reach a half-built
        // tree.
        object.building_ = true;
        object.tag_ = desc.tag;
        object.layer_ = desc.layer;
        object.activeSelf_ = desc.active;
        // The parent has a lower index, so its flag is already final for this pass and an inactive
        // ancestor carries down through any depth.
        object.activeInHierarchy_ = desc.active && (parentTransform == nullptr ||
                                                    parentTransform->Owner().ActiveInHierarchy());
        object.GetTransform().SetLocalPlacement(desc.localPosition, desc.localRotation,
                                                desc.localScale);
        map.objects_.push_back(&object);
    }
    for (std::size_t i = 0; i < prefab.objects.size(); ++i) {
        map.firstComponent_.push_back(map.components_.size());
        GameObject& object = *map.objects_[i];
        object.components_.reserve(prefab.objects[i].components.size());
        for (const PrefabComponent& desc : prefab.objects[i].components)
            map.components_.push_back(&object.Attach(desc.create()));
    }
    // The closing entry gives the last object's components an end.
    map.firstComponent_.push_back(map.components_.size());
    for (std::size_t i = 0; i < prefab.objects.size(); ++i) {
        const auto& descs = prefab.objects[i].components;
        const std::size_t first = map.firstComponent_[i];
        for (std::size_t c = 0; c < descs.size(); ++c) {
            if (descs[c].configure)
                descs[c].configure(*map.components_[first + c], map);
        }
    }
    GameObject& root = *map.objects_.front();
    if (keepWorldPlacement && parent != nullptr)
        root.GetTransform().SetParent(parent, true);
    // The flag must be gone from the whole tree before RunCreated, which leaves out a flagged
    // object together with everything below it.
    for (GameObject* object : map.objects_)
        object->building_ = false;
    RunCreated(root);
    return root;
}

void Scene::RunCreatedFor(Component& component) {
    if (component.created_)
        return;
    // Set before the hook, so that a Created hook which leads back here for the same component
    // does not run it twice.
    component.created_ = true;
    pendingFirstFrame_.push_back(&component);
    firstFramesReady_ = true;
    component.Created();
}

// An inactive object ends the walk for its branch, since its descendants are inactive as well.
void Scene::RunCreated(GameObject& start) {
    // Tree order; walked by index and re-fetched, since a Created hook may add objects.
    std::vector<ObjectRef> stack{ObjectRef(start)};
    while (!stack.empty()) {
        GameObject* object = stack.back().Get();
        stack.pop_back();
        if (object == nullptr || !object->activeInHierarchy_ || object->building_)
            continue;
        // The size is read at each step, so components that a Created hook adds to this object get
        // their turn too.
        for (std::size_t c = 0; c < object->components_.size(); ++c) {
            RunCreatedFor(*object->components_[c]);
        }
        // Read after the object's own hooks, so children they added are included. Pushing from the
        // last child to the first makes the first come off the stack next, which gives tree order.
        auto children = object->GetTransform().Children();
        for (std::size_t i = children.size(); i-- > 0;)
            stack.emplace_back(children[i]->Owner());
    }
}

// Lists the components with a tick, physics or late hook in tree order, then sorts by
// ExecutionOrder. No hook is called here, so the shared scratch stack is free for use.
void Scene::RebuildHookLists() {
    hookOrder_.clear();
    std::vector<Transform*>& stack = scratchTransforms_;
    stack.clear();
    for (std::size_t i = roots_.size(); i-- > 0;)
        stack.push_back(roots_[i]);
    constexpr auto kAnyHook = static_cast<std::uint8_t>(
        Component::kTickBit | Component::kPhysicsBit | Component::kLateBit);
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        for (const auto& c : t->Owner().components_) {
            // Components without a hook keep this value, which makes RefreshRunnable and
            // ForgetHooks skip them; IndexHookLists gives the others their index.
            c->hookIndex_ = Component::kNoHookIndex;
            if (c->flags_ & kAnyHook)
                hookOrder_.push_back(c.get());
        }
        const std::vector<Transform*>& children = t->cold_->children;
        for (std::size_t i = children.size(); i-- > 0;)
            stack.push_back(children[i]);
    }
    const auto earlier = [](Component* a, Component* b) {
        return a->ExecutionOrder() < b->ExecutionOrder();
    };
    // The sort must be stable to keep tree order among equals: A(0), B(-1), C(0) becomes B, A, C.
    // An order that is already sorted is spared the sort and its buffer.
    if (!std::is_sorted(hookOrder_.begin(), hookOrder_.end(), earlier))
        std::stable_sort(hookOrder_.begin(), hookOrder_.end(), earlier);

    const std::size_t count = hookOrder_.size();
    hookTypes_.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        hookTypes_[i] = hookOrder_[i]->runFunctions_;
    IndexHookLists();
    listsDirty_ = false;
    hooksRemoved_ = false;
}

// Compacts in place, as kept never passes i: {A, null, C} becomes {A, C}. Types move along with
// their components so that both arrays stay parallel.
void Scene::DropRemovedHooks() {
    // Leaving the removed components out of the order keeps the others as a rebuild would put
    // them: the tree order of what is left is the same, and so is the sort.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < hookOrder_.size(); ++i) {
        if (hookOrder_[i] == nullptr)
            continue;
        hookOrder_[kept] = hookOrder_[i];
        hookTypes_[kept] = hookTypes_[i];
        ++kept;
    }
    hookOrder_.resize(kept);
    hookTypes_.resize(kept);
    IndexHookLists();
    hooksRemoved_ = false;
}

void Scene::IndexHookLists() {
    const std::size_t count = hookOrder_.size();
    hookRunEnds_.resize(count);
    // Going backwards lets an entry copy the end of the run it shares with its successor: types
    // {X, X, Y} give ends {2, 2, 3}.
    for (std::size_t i = count; i-- > 0;) {
        const bool sameAsNext = i + 1 < count && hookTypes_[i + 1] == hookTypes_[i];
        hookRunEnds_[i] = sameAsNext ? hookRunEnds_[i + 1] : static_cast<std::uint32_t>(i + 1);
    }
    // Rounds up to whole words: 64 entries take one word, 65 take two. Clearing first leaves no
    // bits from the former indexing.
    for (auto& bits : runnable_)
        bits.assign((count + 63) / 64, 0);
    for (std::size_t i = 0; i < count; ++i) {
        hookOrder_[i]->hookIndex_ = static_cast<std::uint32_t>(i);
        RefreshRunnable(*hookOrder_[i]);
    }
}

// Brings the component's three hook bits in line with Runnable. Call it after changing anything
// Runnable depends on, or passes go on with the old answer.
void Scene::RefreshRunnable(Component& component) {
    const std::uint32_t index = component.hookIndex_;
    if (index == Component::kNoHookIndex)
        return;  // not in the order yet: the next rebuild reads its flags
    // Index 70, for example, is bit 6 of word 1.
    const std::uint64_t bit = std::uint64_t{1} << (index & 63);
    const std::size_t word = index >> 6;
    // Must stay in the order of HookKind, since the loop index picks both the flag and the bit
    // array.
    const std::uint8_t hookBits[kHookKinds] = {Component::kTickBit, Component::kPhysicsBit,
                                               Component::kLateBit};
    for (int hook = 0; hook < kHookKinds; ++hook) {
        std::uint64_t& bits = runnable_[hook][word];
        bits = component.Runnable(hookBits[hook]) ? (bits | bit) : (bits & ~bit);
    }
}

// Runs one kind of hook, chosen by `which`, over the entries whose bit is set. The array pointers
// are taken once, so a hook must not start another pass: a rebuild there could move the arrays
// under this loop.
void Scene::RunHook(HookKind hook, HookRunFunction HookRunFunctions::*which, float seconds) {
    if (listsDirty_)
        RebuildHookLists();
    else if (hooksRemoved_)
        DropRemovedHooks();
    // The order does not change during a pass (a rebuild waits for the next one); the bits do,
    // and are read afresh at each step, so a hook that switches objects on or off further down
    // the order is seen at once.
    Component* const* list = hookOrder_.data();
    const std::uint64_t* bits = runnable_[hook].data();
    const auto count = static_cast<std::uint32_t>(hookOrder_.size());
    const HookRunFunctions* const* types = hookTypes_.data();
    const std::uint32_t* runEnds = hookRunEnds_.data();
    for (std::uint32_t i = Component::NextSet(bits, count, 0); i < count;
         i = Component::NextSet(bits, count, i)) {
        // The run function is given the run ends, so one call can serve a stretch of neighbours of
        // the same type; it returns the index where the search goes on.
        i = (types[i]->*which)(list, runEnds, bits, i, seconds);
    }
}

// Gives waiting components their FirstFrame in ExecutionOrder. Components created by these hooks
// land in the emptied pending list and wait for the next call.
void Scene::RunFirstFrames() {
    if (!firstFramesReady_)
        return;
    // Lowered before any hook runs, so that a component created during the pass can raise it
    // again.
    firstFramesReady_ = false;
    std::vector<Component*> batch;
    batch.swap(pendingFirstFrame_);
    // Those that wait for their object come back in order, and most passes add none that
    // runs earlier: a sorted batch stays as it is, without the sort's buffer.
    const auto earlier = [](Component* a, Component* b) {
        return a->ExecutionOrder() < b->ExecutionOrder();
    };
    if (!std::is_sorted(batch.begin(), batch.end(), earlier))
        std::stable_sort(batch.begin(), batch.end(), earlier);
    // When a hook throws, the components it did not reach get their first frame next time,
    // ahead of those added during this pass.
    struct RestScope {
        // The batch is a local list, so without this scope an exception would lose the components
        // not yet reached.
        std::vector<Component*>& batch;
        std::vector<Component*>& pending;
        bool& ready;
        // Moved on before the hook is called, so the component that throws is not tried again. If
        // the third of five throws, next is 3 and the entries 3 and 4 go back.
        std::size_t next = 0;
        ~RestScope() {
            if (next < batch.size()) {
                pending.insert(pending.begin(), batch.begin() + static_cast<std::ptrdiff_t>(next),
                               batch.end());
                ready = true;
            }
        }
    } rest{batch, pendingFirstFrame_, firstFramesReady_};
    for (; rest.next < batch.size();) {
        Component* c = batch[rest.next++];
        if (!c->Object().activeInHierarchy_) {
            // The ready flag is not raised for it, so a scene where only switched-off objects wait
            // does no work here.
            pendingFirstFrame_.push_back(c);  // waits until its object is switched on
            continue;
        }
        // Flag and bits are set before the hook, so the component already counts as started inside
        // its FirstFrame.
        c->flags_ |= Component::kStartedBit;
        RefreshRunnable(*c);
        c->FirstFrame();
    }
}

void Scene::RunTicks(float deltaSeconds) {
    // Runs first, so whatever a distance callback switches on or off already holds for this
    // frame's ticks.
    proximity_.Update();
    RunHook(kTickHook, &HookRunFunctions::tick, deltaSeconds);
}

void Scene::RunPhysicsSteps(float stepSeconds) {
    RunHook(kPhysicsHook, &HookRunFunctions::physicsStep, stepSeconds);
}

void Scene::RunLateTicks(float deltaSeconds) {
    RunHook(kLateHook, &HookRunFunctions::lateTick, deltaSeconds);
}

void Scene::SendTriggerEnter(GameObject& object, Collider& other) {
    // The hooks may do anything to the object, so its handle, its activity and the component count
    // are tested again before each call; the handle comes first, as the other two read the object.
    ObjectRef guard(object);
    for (std::size_t i = 0; guard && object.activeInHierarchy_ && i < object.components_.size();
         ++i) {
        Component& c = *object.components_[i];
        // A component whose Created has not run yet is passed over.
        if (c.created_)
            c.TriggerEnter(other);
    }
}

// An object that is switched off gets no exit call here, so a component must not count on an exit
// for each enter.
void Scene::SendTriggerExit(GameObject& object, Collider& other) {
    ObjectRef guard(object);
    for (std::size_t i = 0; guard && object.activeInHierarchy_ && i < object.components_.size();
         ++i) {
        Component& c = *object.components_[i];
        if (c.created_)
            c.TriggerExit(other);
    }
}

// Marks the whole subtree but queues just its top. A child destroyed before its parent is queued
// as well, which FlushDestroyed sorts out through ids.
void Scene::Destroy(GameObject& object) {
    if (object.pendingDestroy_)
        return;
    std::vector<Transform*>& stack = scratchTransforms_;
    // The scratch stack is shared, so this walk stops at the height it found and leaves entries
    // below untouched.
    const std::size_t base = stack.size();
    stack.push_back(&object.GetTransform());
    while (stack.size() > base) {
        Transform* t = stack.back();
        stack.pop_back();
        t->Owner().pendingDestroy_ = true;
        for (Transform* child : t->cold_->children)
            stack.push_back(child);
    }
    destroyQueue_.push_back(&object);
}

void Scene::FlushDestroyed() {
    if (destroyQueue_.empty())
        return;
    // A destructor may queue more; ids guard against objects already removed with an ancestor.
    while (!destroyQueue_.empty()) {
        std::vector<ObjectId> batch;
        for (GameObject* object : destroyQueue_)
            batch.push_back(object->Id());
        // Emptied before anything is destroyed, so what a destructor queues forms the next round.
        destroyQueue_.clear();
        // Must come before the destruction: the test reads the component's object, and the
        // pointers left in the list would dangle.
        std::erase_if(pendingFirstFrame_,
                      [](Component* c) { return c->Object().IsBeingDestroyed(); });
        for (ObjectId id : batch) {
            if (GameObject* object = Resolve(id))
                DestroyNow(*object);
        }
    }
}

// Frees a whole subtree at once, without regard to the destroy mark. It first unlinks the top from
// its parent or the roots, then destroys the components of the entire subtree, and last the
// objects.
void Scene::DestroyNow(GameObject& object) {
    Transform& transform = object.GetTransform();
    if (Transform* parent = transform.cold_->parent) {
        auto& siblings = parent->cold_->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), &transform));
        parent->NoteChildren();
        transform.cold_->parent = nullptr;
    } else {
        RemoveRoot(transform);
    }
    // Post-order: children go before their parent, components in reverse order. The lists
    // borrow the scene's (a destroy from within a destructor finds them taken, and makes its
    // own).
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack;
    order.swap(destroyOrder_);
    stack.swap(destroyStack_);
    order.clear();
    stack.clear();
    stack.push_back(&object);
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Parents are listed before their children, and the loops below read the list backwards:
        // root R with children A and B is listed R, B, A and destroyed A, B, R.
        order.push_back(o);
        for (Transform* child : o->GetTransform().cold_->children)
            stack.push_back(&child->Owner());
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* o = *it;
        for (auto c = o->components_.rbegin(); c != o->components_.rend(); ++c) {
            // The hook entry goes first, so that no pass can reach the component once it is
            // destroyed.
            ForgetHooks(**c);
            // The destructor still sees its object; handles to it already read as empty.
            FreeComponentSlot((*c)->id_);
            c->reset();
        }
        o->components_.clear();
    }
    // A second loop, so that component destructors anywhere in the subtree still find its objects
    // and transforms.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* o = *it;
        ObjectSlot& slot = objectSlots_[o->Id().index];
        // Raised before the object is destroyed, so ids to it fail to resolve even from within its
        // destructor.
        ++slot.generation;
        ++positionVersions_[o->Id().index];
        freeObjectSlots_.push_back(o->Id().index);
        --liveObjects_;
        slot.object.reset();
    }
    destroyedObjects_ += order.size();
    // Only removals: the hook order loses its removed entries instead of a rebuild.
    ++structureVersion_;
    // Cleared so that the kept lists hold no pointers to freed objects. The larger buffer wins,
    // since a nested destroy may have put back its own.
    order.clear();
    if (order.capacity() > destroyOrder_.capacity())
        destroyOrder_.swap(order);
    if (stack.capacity() > destroyStack_.capacity())
        destroyStack_.swap(stack);
}

// Empties the entry instead of erasing it, so the indices of the others stay valid; with its bits
// cleared, a pass does not come to the null. The next RunHook closes the gap.
void Scene::ForgetHooks(Component& component) {
    const std::uint32_t index = component.hookIndex_;
    if (index == Component::kNoHookIndex || listsDirty_)
        return;  // not in the order, or the order is rebuilt anyway
    hookOrder_[index] = nullptr;
    const std::uint64_t bit = std::uint64_t{1} << (index & 63);
    for (auto& bits : runnable_)
        bits[index >> 6] &= ~bit;
    component.hookIndex_ = Component::kNoHookIndex;
    hooksRemoved_ = true;
}

void Scene::WatchChanges(GameObject& object) {
    Transform& transform = object.GetTransform();
    // At most 65535 watches at a time; the assert checks this in debug builds only.
    assert(transform.watchers_ != UINT16_MAX && "WatchChanges: too many watches on one object");
    ++transform.watchers_;
}

void Scene::UnwatchChanges(GameObject& object) {
    Transform& transform = object.GetTransform();
    assert(transform.watchers_ != 0 && "UnwatchChanges: pair it with one WatchChanges");
    --transform.watchers_;
}

void Scene::TakeWatchedChanges(std::vector<ObjectId>& changed) {
    changed.clear();
    // Swapping hands over the list without copying and leaves the caller's emptied buffer to the
    // scene, so both keep their room.
    changed.swap(watchedChanges_);
    for (ObjectId id : changed) {
        // Lowering the flag lets the object's next change list it again; without it the object
        // would stay silent.
        if (GameObject* object = Resolve(id))
            object->GetTransform().listedChange_ = false;
    }
}

// "Canvas/TopBar/Level" picks a root named Canvas, then looks up TopBar and Level in turn. When
// the rest is not found, the next root of the same name is tried. Switched-off objects are found
// too, as are marked ones until they are flushed.
GameObject* Scene::FindByPath(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (Transform* root : roots_) {
        if (root->Owner().Name() != first)
            continue;
        Transform* current = root;
        std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
        while (current != nullptr && !rest.empty()) {
            const std::size_t next = rest.find('/');
            // Takes the one match Find gives; a namesake beside it is not tried if the rest fails
            // further down.
            current = current->Find(rest.substr(0, next));
            rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
        }
        if (current != nullptr)
            return &current->Owner();
    }
    return nullptr;
}

// Puts the ancestors' names in front one by one. Objects with the same name under one parent share
// a path, so it does not identify an object.
std::string Scene::PathOf(const GameObject& object) {
    std::string path = object.Name();
    for (const Transform* t = object.GetTransform().Parent(); t != nullptr; t = t->Parent()) {
        path = t->Owner().Name() + "/" + path;
    }
    return path;
}

}  // namespace platform
