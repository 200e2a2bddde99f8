#include "platform/physics/detail/WorldState.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <typeinfo>

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/BulletMath.h"
#include "platform/physics/detail/ShapeBounds.h"
#include "platform/scene/Scene.h"

namespace platform::detail {

namespace {

PhysicsMaterial InRange(const PhysicsMaterial& material) {
    PhysicsMaterial safe;
    safe.friction = material.friction > 0.0f ? material.friction : 0.0f;  // NaN too
    safe.restitution = material.restitution > 0.0f ? std::min(material.restitution, 1.0f) : 0.0f;
    return safe;
}

}  // namespace

WorldState::WorldState(Scene& scene, const PhysicsSettings& settings)
    : scene_(scene), gravity_(settings.gravity), queriesHitTriggers_(settings.queriesHitTriggers) {
    world_.setGravity(ToBullet(gravity_));
    capsuleBoxContact_.Register(dispatcher_, configuration_);
    singleChildCompound_.Register(dispatcher_);
    // Bullet would otherwise recompute the bounding box of every object each step; here only
    // active bodies and parts move by themselves, and Sync updates what code moved.
    world_.setForceUpdateAllAabbs(false);
    // Pairs are never asked of the query broadphase, so moving a proxy must not look for them.
    queries_.m_deferedcollide = true;
    // What moves in the query tree (the character, crushers) moves a little each step: a box
    // that reaches ahead of the motion by twice its own size stays valid for several steps
    // instead of leaving and re-entering the tree every two or three (a crusher's block at its
    // full speed, with a reach of its half size). Queries test the exact boxes, so only the
    // tree's shape depends on it; a longer reach gained little more on the real levels.
    queries_.m_prediction = 4.0f;
    // Pairs are looked for once per step, tree against tree, rather than by a query for each
    // object as it joins or moves: a level's thousands of static colliders then join without
    // a search each (a third of their cost), and a body still meets a collider made beside it.
    broadphase_.m_deferedcollide = true;
    // Components made before the world joins it now; bodies first, so colliders find them.
    for (Transform* root : scene.Roots()) {
        for (RigidBody* body : root->Owner().GetComponentsInChildren<RigidBody>())
            AddBody(*body);
    }
    for (Transform* root : scene.Roots()) {
        for (Collider* collider : root->Owner().GetComponentsInChildren<Collider>()) {
            AddCollider(*collider);
        }
    }
}

WorldState::~WorldState() {
    // Components may outlive the world: they forget it, and Bullet objects leave the world
    // before their memory goes. Static colliders stay in their trees, which go whole with the
    // broadphases (their proxies' memory with restingSlots_, after them): each one taken out
    // would cost a walk up the tree. Their only pairs are with bodies, which take them along as
    // they leave below, while the records are still there.
    for (ColliderRecord* record : colliders_) {
        if (record->inWorld && record->role == ColliderRole::BodyPart)
            LeaveCollider(*record);
        scene_.UnwatchChanges(*record->object);
        record->collider->world_ = nullptr;
        record->collider->record_ = nullptr;
    }
    for (auto& body : bodies_) {
        if (body->inWorld)
            world_.removeRigidBody(body->rigid.get());
        scene_.UnwatchChanges(*body->object);
        body->component->world_ = nullptr;
        body->component->record_ = nullptr;
    }
    // The proxies need no destructor run: their slots go with restingSlots_.
    for (ColliderRecord* record : colliders_)
        records_.Destroy(record);
}

// ---- registration ----

void WorldState::AddCollider(Collider& collider) {
    if (collider.record_ != nullptr)
        return;
    ColliderRecord* record = records_.Make();
    record->restingSlot = restingSlots_.Make(btVector3(0, 0, 0), btVector3(0, 0, 0), nullptr, 0, 0);
    record->collider = &collider;
    record->object = &collider.Object();
    record->sequence = nextSequence_++;
    record->index = colliders_.size();
    record->bullet.setUserPointer(record);
    collider.world_ = this;
    collider.record_ = record;
    hot_.push_back({.object = record->object, .record = record, .enabled = collider.Enabled()});
    scene_.WatchChanges(*record->object);
    const std::uint32_t slot = record->object->Id().index;
    if (slot >= collidersBySlot_.size())
        collidersBySlot_.resize(slot + 1);
    ObjectColliders& onObject = collidersBySlot_[slot];
    onObject.only = ++onObject.count == 1 ? record : nullptr;
    MarkDirty(*record);
    colliders_.push_back(record);
}

void WorldState::MarkDirty(ColliderRecord& record) {
    if (record.dirtySlot != ColliderRecord::kNotDirty)
        return;
    record.dirtySlot = dirty_.size();
    dirty_.push_back(&record);
}

void WorldState::RemoveCollider(Collider& collider) {
    ColliderRecord* record = collider.record_;
    if (record == nullptr)
        return;
    std::vector<ColliderRecord*> partners;
    triggers_.Forget(*record, partners);
    if (record->inWorld)
        LeaveCollider(*record);
    if (BodyRecord* body = record->body) {
        std::erase(body->parts, record);
        RebuildCompound(*body);  // now: the compound must not keep a shape that is about to go
    }
    if (record->dirtySlot != ColliderRecord::kNotDirty)
        dirty_[record->dirtySlot] = nullptr;
    scene_.UnwatchChanges(*record->object);
    ObjectColliders& onObject = collidersBySlot_[record->object->Id().index];
    --onObject.count;
    onObject.only = nullptr;  // with one left, the look through the components finds it
    const std::size_t index = record->index;
    if (index + 1 != colliders_.size()) {
        colliders_[index] = colliders_.back();
        hot_[index] = hot_.back();
        colliders_[index]->index = index;
    }
    colliders_.pop_back();
    hot_.pop_back();
    restingSlots_.Destroy(record->restingSlot);
    records_.Destroy(record);
    collider.world_ = nullptr;
    collider.record_ = nullptr;
    // Only a destroy that the frame carries out tells the other side; the scene's own teardown
    // destroys objects that were never marked, and tells nobody.
    if (!partners.empty() && collider.Object().IsBeingDestroyed()) {
        NotifyExitOfDestroyed(collider, partners);
    }
}

void WorldState::ColliderChanged(Collider& collider) {
    ColliderHotEntry& hot = hot_[collider.record_->index];
    hot.enabled = collider.Enabled();
    hot.dirty = true;
    MarkDirty(*collider.record_);
}

void WorldState::AddBody(RigidBody& body) {
    if (body.record_ != nullptr)
        return;
    auto record = std::make_unique<BodyRecord>();
    record->component = &body;
    record->object = &body.Object();
    record->index = bodies_.size();
    btRigidBody::btRigidBodyConstructionInfo info(body.Mass(), nullptr, &record->compound);
    record->rigid = std::make_unique<btRigidBody>(info);
    record->rigid->setUserPointer(nullptr);  // rays and trigger tests see the parts, not this
    body.world_ = this;
    body.record_ = record.get();
    ++bodiesVersion_;
    anyCompoundDirty_ = true;  // a new body builds its compound at the next Sync
    ApplySettings(*record, true);
    scene_.WatchChanges(*record->object);
    const std::uint32_t slot = record->object->Id().index;
    if (slot >= bodiesBySlot_.size())
        bodiesBySlot_.resize(slot + 1);
    ObjectBodies& onObject = bodiesBySlot_[slot];
    onObject.only = ++onObject.count == 1 ? record.get() : nullptr;
    newBodies_.push_back(record.get());
    bodies_.push_back(std::move(record));
    // Colliders below may have been static or part of an outer body until now.
    for (Collider* collider : body.Object().GetComponentsInChildren<Collider>()) {
        if (collider->record_ != nullptr) {
            hot_[collider->record_->index].dirty = true;
            MarkDirty(*collider->record_);
        }
    }
}

void WorldState::RemoveBody(RigidBody& body) {
    BodyRecord* record = body.record_;
    if (record == nullptr)
        return;
    if (record->inWorld) {
        world_.removeRigidBody(record->rigid.get());
        SetBodyInWorld(*record, false);
    }
    // Its colliders find their new home (static, or an outer body) at the next Sync.
    for (ColliderRecord* part : record->parts) {
        if (part->inWorld)
            LeaveCollider(*part);
        part->body = nullptr;
        hot_[part->index].dirty = true;
        MarkDirty(*part);
    }
    scene_.UnwatchChanges(*record->object);
    ObjectBodies& onObject = bodiesBySlot_[record->object->Id().index];
    --onObject.count;
    onObject.only = nullptr;  // with one left, a query's Sync looks at every body
    std::erase(newBodies_, record);
    const std::size_t index = record->index;
    if (index + 1 != bodies_.size()) {
        bodies_[index] = std::move(bodies_.back());
        BodyRecord& moved = *bodies_[index];
        moved.index = index;
        // The moved body had the largest index, so it is last in each list that holds it (this
        // one left them above); it moves up to the place its new index gives it.
        auto byIndex = [](const BodyRecord* a, const BodyRecord* b) { return a->index < b->index; };
        auto reposition = [&](std::vector<BodyRecord*>& list) {
            if (list.empty() || list.back() != &moved)
                return;
            const auto at = std::lower_bound(list.begin(), list.end() - 1, &moved, byIndex);
            std::rotate(at, list.end() - 1, list.end());
        };
        reposition(liveBodies_);
        reposition(liveDynamic_);
    }
    bodies_.pop_back();
    body.world_ = nullptr;
    body.record_ = nullptr;
    ++bodiesVersion_;
}

// ---- sync ----

void WorldState::Sync() {
    // Syncing a body lists no watched change, so they can be taken first.
    scene_.TakeWatchedChanges(watchedChanges_);
    if (liveBodies_.size() == bodies_.size()) {
        // All of them are in the world (and none is new): a pass over them all is the shortest.
        // Syncing a body adds or removes none, so the list's ends are read once.
        if (MarkListedBodies()) {
            for (const std::unique_ptr<BodyRecord>& body : bodies_) {
                if (body->listed) {
                    body->listed = false;
                    SyncBody(*body);
                } else if (!FieldsAsApplied(*body)) {
                    // Not listed since the last sync looked at it: still switched on, and
                    // where that sync left it. Its fields, which code sets directly, are all
                    // that can have changed.
                    ApplySettings(*body, false);
                }
            }
        } else {
            for (const std::unique_ptr<BodyRecord>& body : bodies_)
                SyncBody(*body);
        }
    } else if (CollectBodiesToSync(true)) {
        if (bodiesToSync_.empty()) {
            // A copy: a body switched off leaves liveBodies_.
            liveSnapshot_.assign(liveBodies_.begin(), liveBodies_.end());
            for (BodyRecord* body : liveSnapshot_)
                SyncBody(*body);
        } else {
            SyncBodies(true);
        }
    } else {
        SyncBodies(false);
    }
    newBodies_.clear();
    SyncColliders();
}

void WorldState::SyncBodies(bool listedOnly) {
    if (listedOnly) {
        for (std::size_t index : bodiesToSync_)
            SyncBody(*bodies_[index]);
    } else {
        for (std::size_t i = 0; i < bodies_.size(); ++i)
            SyncBody(*bodies_[i]);
    }
}

void WorldState::SyncForQuery(std::uint32_t layerMask, const RaySegment* ray) {
    scene_.TakeWatchedChanges(watchedChanges_);
    // A query sees colliders only; of the bodies, it needs those that moved or were switched
    // (their parts are placed from them) and those that never synced. The others' fields are
    // applied before the next step, as ever.
    SyncBodies(CollectBodiesToSync(false));
    newBodies_.clear();
    SyncColliders(layerMask, ray);
}

BodyRecord* WorldState::ListedBody(ObjectId id, bool& several) const {
    if (id.index >= bodiesBySlot_.size())
        return nullptr;
    const ObjectBodies& onObject = bodiesBySlot_[id.index];
    if (onObject.count == 0 || scene_.Resolve(id) == nullptr)
        return nullptr;
    several = onObject.only == nullptr;
    return onObject.only;
}

bool WorldState::MarkListedBodies() {
    for (ObjectId id : watchedChanges_) {
        bool several = false;
        BodyRecord* body = ListedBody(id, several);
        if (several) {
            for (const std::unique_ptr<BodyRecord>& each : bodies_)
                each->listed = false;
            return false;
        }
        if (body != nullptr)
            body->listed = true;
    }
    return true;
}

bool WorldState::CollectBodiesToSync(bool live) {
    bodiesToSync_.clear();
    // With `live`, the bodies in the world are visited anyway: of the others, only those listed
    // need a look (the character, moved by code every step, is in the world already).
    auto add = [&](const BodyRecord& body) {
        if (!live || !body.inWorld)
            bodiesToSync_.push_back(body.index);
    };
    for (const BodyRecord* body : newBodies_)
        add(*body);
    for (ObjectId id : watchedChanges_) {
        bool several = false;
        const BodyRecord* body = ListedBody(id, several);
        if (several)
            return false;
        if (body != nullptr)
            add(*body);
    }
    // In the order a pass over all bodies takes them: bodies join Bullet's world in that order.
    if (bodiesToSync_.size() > 1) {
        std::sort(bodiesToSync_.begin(), bodiesToSync_.end());
        bodiesToSync_.erase(std::unique(bodiesToSync_.begin(), bodiesToSync_.end()),
                            bodiesToSync_.end());
    }
    if (live && bodiesToSync_.empty())
        return true;  // the caller goes by liveBodies_ alone
    if (live && !liveBodies_.empty()) {
        mergedBodies_.clear();
        auto extra = bodiesToSync_.begin();
        for (const BodyRecord* body : liveBodies_) {
            for (; extra != bodiesToSync_.end() && *extra < body->index; ++extra)
                mergedBodies_.push_back(*extra);
            mergedBodies_.push_back(body->index);
        }
        mergedBodies_.insert(mergedBodies_.end(), extra, bodiesToSync_.end());
        bodiesToSync_.swap(mergedBodies_);
    }
    return true;
}

void WorldState::SetBodyInWorld(BodyRecord& body, bool inWorld) {
    if (body.inWorld == inWorld)
        return;
    body.inWorld = inWorld;
    auto byIndex = [](const BodyRecord* a, const BodyRecord* b) { return a->index < b->index; };
    auto keep = [&](std::vector<BodyRecord*>& list) {
        auto at = std::lower_bound(list.begin(), list.end(), &body, byIndex);
        if (inWorld) {
            list.insert(at, &body);
        } else {
            assert(at != list.end() && *at == &body);
            list.erase(at);
        }
    };
    keep(liveBodies_);
    // A body changes between kinematic and dynamic out of the world only (ApplySettings).
    if (!body.kinematic)
        keep(liveDynamic_);
}

void WorldState::SyncColliders(std::uint32_t layerMask, const RaySegment* ray) {
    MarkWatchedColliders();
    if (dirty_.size() >= kRestingBatchMinimum) {
        // A level's static colliders joining: room for them all at once.
        pendingStatics_.reserve(dirty_.size());
    }
    // Syncing a collider lists no other; the walk goes by index all the same. Those that may
    // wait for the step are moved to the front of the list, in their order.
    std::size_t kept = 0;
    try {
        for (std::size_t i = 0; i < dirty_.size(); ++i) {
            ColliderRecord* record = dirty_[i];
            if (record == nullptr)
                continue;
            const ColliderHotEntry& hot = hot_[record->index];
            const bool wanted = hot.enabled && hot.object->ActiveInHierarchy();
            if (ray != nullptr && MayWaitForStep(*record, hot, wanted, layerMask, *ray)) {
                record->dirtySlot = kept;
                dirty_[kept++] = record;
                continue;
            }
            record->dirtySlot = ColliderRecord::kNotDirty;
            if (wanted == hot.inWorld && !hot.dirty &&
                (!wanted || hot.object->GetTransform().ChangeStamp() == hot.stamp)) {
                continue;
            }
            SyncCollider(*record);
        }
    } catch (...) {
        // The colliders synced so far count as in the world: their proxies must be there.
        EnterPendingStatics();
        throw;
    }
    dirty_.resize(kept);
    EnterPendingStatics();
    if (anyCompoundDirty_) {
        for (std::size_t i = 0; i < bodies_.size(); ++i) {
            if (bodies_[i]->compoundDirty)
                RebuildCompound(*bodies_[i]);
        }
        anyCompoundDirty_ = false;
    }
}

void WorldState::MarkWatchedColliders() {
    for (ObjectId id : watchedChanges_) {
        const GameObject* object = scene_.Resolve(id);
        if (object == nullptr || id.index >= collidersBySlot_.size())
            continue;
        const ObjectColliders& onObject = collidersBySlot_[id.index];
        if (onObject.count == 0)
            continue;
        if (onObject.only != nullptr) {
            MarkDirty(*onObject.only);
            continue;
        }
        for (const auto& component : object->Components()) {
            auto* collider = dynamic_cast<Collider*>(component.get());
            if (collider != nullptr && collider->world_ == this && collider->record_ != nullptr)
                MarkDirty(*collider->record_);
        }
    }
}

void WorldState::EnterPendingStatics() {
    if (pendingStatics_.empty())
        return;
    // The solid ones go into the simulation's broadphase, the triggers into the query one. A
    // large batch is built in one pass (AddRestingProxies) and taken in the order the colliders
    // came, which is that of their records in memory. A small one goes in one by one, in a fixed
    // shuffle: Bullet's tree inserts each object next to its nearest neighbour, and objects in
    // track order (a level builds front to back) would make it a chain as deep as the level,
    // which every later query and its per-step upkeep walk (measured at 2,000 colliders in a
    // row: 160 ms to add in track order, 5 ms shuffled).
    std::vector<btDbvtProxy*> solids;
    std::vector<btDbvtProxy*> triggers;
    solids.reserve(pendingStatics_.size());
    triggers.reserve(pendingStatics_.size());
    auto split = [&] {
        solids.clear();
        triggers.clear();
        for (auto [proxy, solid] : pendingStatics_)
            (solid ? solids : triggers).push_back(proxy);
    };
    split();
    const bool solidsInOrder = solids.size() >= kRestingBatchMinimum;
    const bool triggersInOrder = triggers.size() >= kRestingBatchMinimum;
    if (!solidsInOrder || !triggersInOrder) {
        std::vector<btDbvtProxy*> orderedSolids = std::move(solids);
        std::vector<btDbvtProxy*> orderedTriggers = std::move(triggers);
        std::uint32_t state = 0x9E3779B9u;
        for (std::size_t i = pendingStatics_.size(); i > 1; --i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            std::swap(pendingStatics_[i - 1], pendingStatics_[state % i]);
        }
        split();
        if (solidsInOrder)
            solids = std::move(orderedSolids);
        if (triggersInOrder)
            triggers = std::move(orderedTriggers);
    }
    pendingStatics_.clear();
    AddRestingProxies(broadphase_, solids);
    AddRestingProxies(queries_, triggers);
    solidColumns_.Joined(solids);
    queryColumns_.Joined(triggers);
}

const RigidBody* WorldState::BodyComponentOn(const GameObject& object) const {
    for (const auto& component : object.Components()) {
        const Component& each = *component;
        const std::type_info* type = &typeid(each);
        BodyType& memo =
            bodyTypes_[(reinterpret_cast<std::uintptr_t>(type) >> 4) % std::size(bodyTypes_)];
        if (memo.type != type) {
            memo.type = type;
            memo.isBody = dynamic_cast<const RigidBody*>(component.get()) != nullptr;
        }
        if (memo.isBody)
            return dynamic_cast<const RigidBody*>(component.get());
    }
    return nullptr;
}

inline BodyRecord* WorldState::FindBody(ColliderRecord& record) const {
    if (record.foundAtStructure == scene_.StructureVersion() &&
        record.foundAtBodies == bodiesVersion_) {
        return record.foundBody;
    }
    return SearchBody(record);
}

BodyRecord* WorldState::SearchBody(ColliderRecord& record) const {
    const std::uint64_t structure = scene_.StructureVersion();
    // GetComponentInParent<RigidBody>, with the types' answers kept.
    const RigidBody* body = nullptr;
    for (const Transform* t = &record.object->GetTransform(); t != nullptr && body == nullptr;
         t = t->Parent()) {
        body = BodyComponentOn(t->Owner());
    }
    record.foundBody = body == nullptr || body->world_ != this ? nullptr : body->record_;
    record.foundAtStructure = structure;
    record.foundAtBodies = bodiesVersion_;
    return record.foundBody;
}

void WorldState::SetHome(ColliderRecord& record, BodyRecord* body) {
    if (record.inWorld)
        LeaveCollider(record);
    if (record.body != nullptr) {
        std::erase(record.body->parts, &record);
        MarkCompoundDirty(*record.body);
    }
    record.body = body;
    if (body != nullptr) {
        auto at = std::lower_bound(body->parts.begin(), body->parts.end(), &record,
                                   [](const ColliderRecord* a, const ColliderRecord* b) {
                                       return a->sequence < b->sequence;
                                   });
        body->parts.insert(at, &record);
        MarkCompoundDirty(*body);
    }
}

void WorldState::SyncCollider(ColliderRecord& record) {
    ColliderHotEntry& hot = hot_[record.index];
    const bool wasDirty = hot.dirty;
    hot.dirty = false;
    if (!hot.enabled || !record.object->ActiveInHierarchy()) {
        if (record.inWorld)
            LeaveCollider(record);
        return;
    }
    BodyRecord* body = FindBody(record);
    const Transform& transform = record.object->GetTransform();
    if (record.inWorld && !wasDirty && body == record.body) {
        // No setter ran since the last sync and the collider has the same home: only its
        // placement, or its scale, can have changed.
        const Vec3 scale = transform.LossyScale();
        if (scale == record.appliedScale) {
            Place(record, body, transform, false);
            return;
        }
    }
    if (body != record.body)
        SetHome(record, body);

    const ColliderShape shape = record.collider->Shape();
    const Vec3 scale = transform.LossyScale();
    bool geometryChanged = false;
    if (!record.shape || shape != record.appliedShape || scale != record.appliedScale) {
        const FittedShape fitted = FitShape(shape, scale);
        if (!record.shape) {
            record.shape.Make(fitted);
            record.bullet.setCollisionShape(record.shape.get());
            geometryChanged = true;
        } else if (!(fitted == record.fitted)) {
            ResizeShape(*record.shape, fitted);
            geometryChanged = true;
        }
        record.fitted = fitted;
        record.appliedShape = shape;
        record.appliedScale = scale;
    }

    const PhysicsMaterial material = InRange(record.collider->Material());
    if (!(material == record.material)) {
        record.material = material;
        record.bullet.setFriction(material.friction);
        record.bullet.setRestitution(material.restitution);
        if (body != nullptr)
            MarkCompoundDirty(*body);  // the body may take its contacts' material from it
    }

    const bool trigger = record.collider->IsTrigger();
    const ColliderRole role = body != nullptr ? ColliderRole::BodyPart
                              : trigger       ? ColliderRole::StaticTrigger
                                              : ColliderRole::Static;
    if (record.inWorld && role != record.role)
        LeaveCollider(record);
    const bool triggerChanged = trigger != record.isTrigger;
    record.isTrigger = trigger;
    Place(record, body, transform, geometryChanged || triggerChanged, role);
}

void WorldState::Place(ColliderRecord& record, BodyRecord* body, const Transform& transform,
                       bool partChanged, ColliderRole role) {
    const Vec3 origin = transform.TransformPoint(record.appliedShape.center);
    const Quat rotation = transform.Rotation();
    if (body != nullptr) {
        const btTransform placement = MakeTransform(origin, rotation);
        const btTransform& bodyPlacement = body->rigid->getWorldTransform();
        const btTransform local = bodyPlacement.inverseTimes(placement);
        if (partChanged || !record.inWorld || !NearlyEqual(local, record.localToBody)) {
            record.localToBody = local;
            MarkCompoundDirty(*body);
        }
        record.bullet.setWorldTransform(bodyPlacement * record.localToBody);
        record.placedRotationKnown = false;  // the write-back places parts too
    } else if (record.placedRotationKnown && SameBits(rotation, record.placedRotation)) {
        // A static collider that moved without turning (a crusher's block): the basis made
        // from the same rotation is the one it has.
        record.bullet.setWorldTransform(
            btTransform(record.bullet.getWorldTransform().getBasis(), ToBullet(origin)));
    } else {
        record.bullet.setWorldTransform(MakeTransform(origin, rotation));
        record.placedRotation = rotation;
        record.placedRotationKnown = true;
    }
    ColliderHotEntry& hot = hot_[record.index];
    if (!record.inWorld) {
        if (role == ColliderRole::BodyPart) {
            EnterCollider(record, role);
        } else {
            // Static colliders that join in one Sync are added together at its end
            // (EnterPendingStatics); their proxies are made now, while the record is at hand.
            btDbvtProxy* proxy = MakeRestingProxy(*record.restingSlot, PrepareEntry(record, role));
            if (role == ColliderRole::Static) {
                record.bullet.setBroadphaseHandle(proxy);
            } else {
                record.queryProxy = proxy;
            }
            pendingStatics_.emplace_back(proxy, role == ColliderRole::Static);
            Entered(record);
        }
    } else {
        RefreshBounds(record);
    }
    hot.inWorld = true;
    hot.stamp = transform.ChangeStamp();
}

RestingEntry WorldState::PrepareEntry(ColliderRecord& record, ColliderRole role) {
    record.role = role;
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (role != ColliderRole::Static)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    record.bullet.setCollisionFlags(flags);
    // Parts stay awake: a contact test needs one awake side. Static colliders sleep, as Bullet's
    // own static objects do.
    record.bullet.forceActivationState(role == ColliderRole::BodyPart ? DISABLE_DEACTIVATION
                                                                      : ISLAND_SLEEPING);
    RestingEntry entry;
    entry.object = &record.bullet;
    ShapeBounds(*record.bullet.getCollisionShape(), record.bullet.getWorldTransform(),
                entry.aabbMin, entry.aabbMax);
    // Colliders stay out of the collision world's object list: Bullet walks that list several
    // times per step (bounding boxes, islands, kinematic state), which would make every static
    // collider cost time each step. Pairing with bodies needs only the broadphase handle.
    // Solid static colliders, the bulk of a level, are looked up there by the queries too:
    // one tree to join instead of two halves what a level's first step costs.
    if (role != ColliderRole::Static) {
        entry.group = 1;
        entry.mask = 0;
    } else {
        // With the contact margin that the world adds to every object's box (what
        // updateSingleAabb would set right after; made with it, the proxy is placed once).
        const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold,
                               gContactBreakingThreshold);
        entry.aabbMin -= margin;
        entry.aabbMax += margin;
        entry.group = kGroupStatic;
        entry.mask = kGroupDynamic;
    }
    return entry;
}

void WorldState::EnterCollider(ColliderRecord& record, ColliderRole role) {
    const RestingEntry entry = PrepareEntry(record, role);
    const int shapeType = record.bullet.getCollisionShape()->getShapeType();
    btBroadphaseProxy* proxy =
        (role == ColliderRole::Static ? static_cast<btBroadphaseInterface&>(broadphase_) : queries_)
            .createProxy(entry.aabbMin, entry.aabbMax, shapeType, entry.object, entry.group,
                         entry.mask, &dispatcher_);
    if (role == ColliderRole::Static) {
        record.bullet.setBroadphaseHandle(proxy);
    } else {
        record.queryProxy = proxy;
    }
    (role == ColliderRole::Static ? solidColumns_ : queryColumns_).Touch(proxy);
    Entered(record);
}

void WorldState::Entered(ColliderRecord& record) {
    NoteBoxes(record);
    record.inWorld = true;
    hot_[record.index].inWorld = true;
    if (record.body != nullptr)
        MarkCompoundDirty(*record.body);
}

void WorldState::NoteBoxes(ColliderRecord& record) {
    if (const btBroadphaseProxy* proxy = record.queryProxy)
        triggers_.NoteChange(record, proxy->m_aabbMin, proxy->m_aabbMax);
    if (const btBroadphaseProxy* proxy = record.bullet.getBroadphaseHandle())
        triggers_.NoteChange(record, proxy->m_aabbMin, proxy->m_aabbMax);
}

void WorldState::RefreshBounds(ColliderRecord& record) {
    btVector3 aabbMin;
    btVector3 aabbMax;
    ShapeBounds(*record.bullet.getCollisionShape(), record.bullet.getWorldTransform(), aabbMin,
                aabbMax);
    if (btBroadphaseProxy* proxy = record.queryProxy) {
        btVector3 sweptMin = proxy->m_aabbMin;  // where it was, and where it is
        btVector3 sweptMax = proxy->m_aabbMax;
        sweptMin.setMin(aabbMin);
        sweptMax.setMax(aabbMax);
        triggers_.NoteChange(record, sweptMin, sweptMax);
        // A moving proxy whose tree box (grown ahead of its motion) still holds the new box
        // keeps its place in the tree: setAabb would only record the exact box and move the
        // proxy to the newest of the stages that pair searches use, and none is made here.
        auto& moving = *static_cast<btDbvtProxy*>(proxy);
        if (moving.stage != btDbvtBroadphase::STAGECOUNT &&
            moving.leaf->volume.Contain(btDbvtVolume::FromMM(aabbMin, aabbMax))) {
            proxy->m_aabbMin = aabbMin;
            proxy->m_aabbMax = aabbMax;
        } else {
            queryColumns_.Leaving(proxy);
            queries_.setAabb(proxy, aabbMin, aabbMax, &dispatcher_);
            queryColumns_.Touch(proxy);
        }
    }
    if (record.bullet.getBroadphaseHandle() != nullptr) {
        NoteBoxes(record);
        solidColumns_.Leaving(record.bullet.getBroadphaseHandle());
        world_.updateSingleAabb(&record.bullet);
        solidColumns_.Touch(record.bullet.getBroadphaseHandle());
        NoteBoxes(record);
    }
}

void WorldState::LeaveCollider(ColliderRecord& record) {
    NoteBoxes(record);
    queryColumns_.Leaving(record.queryProxy);
    solidColumns_.Leaving(record.bullet.getBroadphaseHandle());
    // A part's query proxy is Bullet's (EnterCollider), a static collider's is a resting one.
    if (record.queryProxy != nullptr) {
        if (record.role == ColliderRole::BodyPart) {
            queries_.destroyProxy(record.queryProxy, &dispatcher_);
        } else {
            RemoveRestingProxy(queries_, static_cast<btDbvtProxy*>(record.queryProxy),
                               &dispatcher_);
        }
    }
    record.queryProxy = nullptr;
    if (btBroadphaseProxy* proxy = record.bullet.getBroadphaseHandle()) {
        broadphase_.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher_);
        RemoveRestingProxy(broadphase_, static_cast<btDbvtProxy*>(proxy), &dispatcher_);
        record.bullet.setBroadphaseHandle(nullptr);
    }
    record.inWorld = false;
    hot_[record.index].inWorld = false;
    if (record.body != nullptr)
        MarkCompoundDirty(*record.body);
}

// ---- bodies ----

inline bool WorldState::FieldsAsApplied(const BodyRecord& body) const {
    const RigidBody& component = *body.component;
    const BodyRecord::Fields& seen = body.seen;
    // The same test as comparing a Fields of the component's values with `seen`, without
    // making one first: this runs for every body in the world on every step.
    return component.mass == seen.mass && component.isKinematic == seen.isKinematic &&
           component.useGravity == seen.useGravity &&
           component.freezeRotationX == seen.freezeRotationX &&
           component.freezeRotationY == seen.freezeRotationY &&
           component.freezeRotationZ == seen.freezeRotationZ && component.drag == seen.drag &&
           component.angularDrag == seen.angularDrag && stepSeconds_ == seen.stepSeconds;
}

void WorldState::ApplyBodySettings(BodyRecord& body) {
    if (!FieldsAsApplied(body))
        ApplySettings(body, false);
}

void WorldState::SyncBody(BodyRecord& body) {
    if (!body.object->ActiveInHierarchy()) {
        if (body.inWorld)
            LeaveBody(body);
        return;
    }
    if (!body.inWorld) {
        EnterBody(body);
        return;
    }
    if (!FieldsAsApplied(body))
        ApplySettings(body, false);
    if (body.object->GetTransform().ChangeStamp() != body.stamp)
        TeleportBody(body);
}

void WorldState::EnterBody(BodyRecord& body) {
    ApplySettings(body, true);
    TeleportBody(body);
    btRigidBody& rigid = *body.rigid;
    RigidBody& component = *body.component;
    const bool dynamic = !body.kinematic;
    rigid.setLinearVelocity(dynamic ? ToBullet(component.restingVelocity_) : btVector3(0, 0, 0));
    rigid.setAngularVelocity(dynamic ? ToBullet(component.restingAngularVelocity_)
                                     : btVector3(0, 0, 0));
    component.restingVelocity_ = {};
    component.restingAngularVelocity_ = {};
    rigid.clearForces();
    AddRigidToWorld(body);
    MarkCompoundDirty(body);
}

void WorldState::LeaveBody(BodyRecord& body) {
    world_.removeRigidBody(body.rigid.get());
    SetBodyInWorld(body, false);
    // Switched on again, it starts at rest (what pooled objects expect).
    body.component->restingVelocity_ = {};
    body.component->restingAngularVelocity_ = {};
}

void WorldState::AddRigidToWorld(BodyRecord& body) {
    world_.MarkBoxStale(*body.rigid);
    if (body.kinematic) {
        world_.addRigidBody(body.rigid.get(), kGroupKinematic, kGroupDynamic);
    } else {
        world_.addRigidBody(body.rigid.get(), kGroupDynamic,
                            kGroupStatic | kGroupDynamic | kGroupKinematic);
    }
    const btBroadphaseProxy* handle = body.rigid->getBroadphaseHandle();
    solidColumns_.NoteOtherBox(handle->m_aabbMin, handle->m_aabbMax);
    SetBodyInWorld(body, true);
}

void WorldState::TeleportBody(BodyRecord& body) {
    const Transform& transform = body.object->GetTransform();
    const btTransform placement = MakeTransform(transform.Position(), transform.Rotation());
    btRigidBody& rigid = *body.rigid;
    rigid.setWorldTransform(placement);
    if (rigid.isStaticObject()) {
        // Bullet keeps the box of a moving body out of the broadphase once it is not finite,
        // but takes any box of one without mass.
        const btMatrix3x3& basis = placement.getBasis();
        solidColumns_.NoteOtherBox(placement.getOrigin(), basis[0] + basis[1] + basis[2]);
    }
    world_.MarkBoxStale(rigid);
    body.wroteBack = false;
    // Same interpolation pose: a kinematic body moved by code gains no velocity from the jump.
    rigid.setInterpolationWorldTransform(placement);
    rigid.updateInertiaTensor();
    if (!body.kinematic)
        rigid.activate(true);
    body.stamp = transform.ChangeStamp();
}

void WorldState::RebuildCompound(BodyRecord& body) {
    btCompoundShape& compound = body.compound;
    for (int i = compound.getNumChildShapes(); i-- > 0;)
        compound.removeChildShapeByIndex(i);
    for (ColliderRecord* part : body.parts) {
        if (part->inWorld && !part->isTrigger) {
            compound.addChildShape(part->localToBody, part->shape.get());
        }
    }
    compound.recalculateLocalAabb();
    world_.MarkBoxStale(*body.rigid);
    const auto solid =
        std::find_if(body.parts.begin(), body.parts.end(),
                     [](const ColliderRecord* part) { return part->inWorld && !part->isTrigger; });
    const PhysicsMaterial material =
        solid != body.parts.end() ? (*solid)->material : PhysicsMaterial{};
    body.rigid->setFriction(material.friction);
    body.rigid->setRestitution(material.restitution);
    ApplyMass(body);
    body.compoundDirty = false;
    if (body.inWorld) {
        // A resting body would not notice its new shape until something woke it.
        if (!body.kinematic)
            body.rigid->activate(true);
        world_.updateSingleAabb(body.rigid.get());
    }
}

}  // namespace platform::detail
