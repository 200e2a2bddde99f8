#pragma once

// What the world keeps per collider and per body. Private to the physics module.

#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/math/Vec3.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/physics/detail/ShapeFitter.h"

namespace platform {
class Collider;
class GameObject;
class RigidBody;
}  // namespace platform

namespace platform::detail {

struct BodyRecord;

// Groups in the simulation's broadphase, which holds the rigid bodies and the solid static
// colliders: static colliders pair with dynamic bodies only, kinematic bodies with dynamic ones
// only. The other colliders (body parts, static triggers) are in the query broadphase
// (WorldState::queries_), which never looks for pairs: ray casts and the trigger tests look
// objects up in both.
enum CollisionGroup : int {
    kGroupStatic = 1 << 0,
    kGroupDynamic = 1 << 1,
    kGroupKinematic = 1 << 2,
};

// How a collider's own collision object takes part in the Bullet world.
enum class ColliderRole : std::uint8_t {
    Static,         // solid, never moves by itself
    StaticTrigger,  // trigger volume without a body
    BodyPart,       // follows its body; solid parts are also children of the body's compound
};

struct ColliderRecord {
    Collider* collider = nullptr;
    GameObject* object = nullptr;
    std::uint64_t sequence = 0;         // registration order: the stable order of trigger calls
    std::size_t index = 0;              // position in WorldState's collider arrays
    std::size_t dirtySlot = kNotDirty;  // position in WorldState's dirty list
    static constexpr std::size_t kNotDirty = SIZE_MAX;
    BodyRecord* body = nullptr;  // null: static
    ColliderRole role = ColliderRole::Static;
    bool inWorld = false;
    bool isTrigger = false;  // as applied to Bullet
    ColliderShape appliedShape;
    Vec3 appliedScale;
    FittedShape fitted;
    PhysicsMaterial material;  // as applied to Bullet, in range
    ShapeSlot shape;           // made at the first sync
    // The collider's own object: the solid or trigger itself when static, a query copy of the
    // part when it belongs to a body. Its user pointer leads back here. Solid static colliders
    // have a handle in the simulation's broadphase (the object's own handle), the others one
    // in the query broadphase (queryProxy).
    btCollisionObject bullet;
    btBroadphaseProxy* queryProxy = nullptr;
    // Where the proxy is made while the collider is a static one (solid or trigger): a slot of
    // the world's, taken when the collider registers (before a level's first step, which then
    // writes to memory already in use), next to those of the colliders registered beside it.
    btDbvtProxy* restingSlot = nullptr;
    // What this part's last trigger test found (TriggerTracker): while neither the part nor any
    // collider whose box meets its box changed since, the test would find the same.
    std::vector<ColliderRecord*> lastFound;
    std::uint64_t lastFoundEpoch = 0;  // the tracker's epoch of that test; 0: none
    bool changedSinceTest = true;      // placed, resized, switched or moved to another body
    // Whether the tracker counts this part among those whose pairs it holds (lastFound is then
    // what it holds for the part), and the tracker's Update that last looked at it.
    bool holdsPairs = false;
    std::uint64_t visitedAt = 0;
    btTransform localToBody = btTransform::getIdentity();  // parts only
    // The body found above the collider (WorldState::FindBody) and the scene's structure and
    // the world's bodies as they were then: while both stay, the search would find the same.
    BodyRecord* foundBody = nullptr;
    std::uint64_t foundAtStructure = UINT64_MAX;
    std::uint64_t foundAtBodies = UINT64_MAX;
    // The last exact touch test this part made (TriggerTracker): a pair that stands still, such
    // as the character stopped against an enemy, keeps its answer without a new test.
    struct TouchMemo {
        std::uint64_t otherSequence = 0;  // 0: none
        btTransform placement;
        btTransform otherPlacement;
        FittedShape shape;
        FittedShape otherShape;
        bool touching = false;
    } touchMemo;
    // The colliders this part's last broadphase lookup found round its box grown by a reach
    // (TriggerTracker), for as long as nothing noted touches that grown box: while the part's
    // box stays inside it, its candidates are those of the list whose boxes meet the part's.
    // Made at the part's first test: the level's static colliders never need one.
    struct NearMemo {
        btVector3 reachMin;
        btVector3 reachMax;
        struct Entry {
            ColliderRecord* record;
            const btBroadphaseProxy* proxy;
        };
        std::vector<Entry> near;  // without the part and the other parts of its body
        const BodyRecord* body = nullptr;
        std::uint64_t epoch = 0;  // the tracker's epoch; 0: none
        std::uint64_t visit = 0;  // the tracker's Update that last used it
        bool trigger = false;     // whether the lookup took in the solid static colliders
    };
    std::unique_ptr<NearMemo> nearMemo;
};

// Per-step flags of a collider, kept apart from the records so that the check of thousands of
// colliders that did not change walks one small array.
struct ColliderHotEntry {
    GameObject* object = nullptr;
    ColliderRecord* record = nullptr;
    std::uint64_t stamp = 0;  // the object's ChangeStamp when last applied
    bool inWorld = false;
    bool enabled = true;
    bool dirty = true;  // a setter changed something, or its body changed
};

struct BodyRecord {
    RigidBody* component = nullptr;
    GameObject* object = nullptr;
    std::size_t index = 0;
    std::uint64_t stamp = 0;
    bool inWorld = false;
    bool compoundDirty = true;
    // Settings as applied to Bullet, compared with the component's fields before each step.
    bool kinematic = false;
    bool useGravity = true;
    float mass = 1.0f;
    btVector3 angularFactor{1, 1, 1};
    float drag = 0.0f;
    float angularDrag = 0.0f;
    float dampingStepSeconds = 0.0f;
    // The component's fields when they were last applied: while they read the same, and the
    // step length is the same, applying them again would change nothing.
    struct Fields {
        float mass = 0.0f;
        bool isKinematic = false;
        bool useGravity = false;
        bool freezeRotationX = false;
        bool freezeRotationY = false;
        bool freezeRotationZ = false;
        float drag = 0.0f;
        float angularDrag = 0.0f;
        float stepSeconds = -1.0f;  // never a step length: the first look applies
        bool operator==(const Fields&) const = default;
    } seen;
    // The pose the last write-back gave the object, while nothing else placed the body since.
    btTransform writtenPlacement = btTransform::getIdentity();
    bool wroteBack = false;
    std::vector<ColliderRecord*> parts;  // registration order
    btCompoundShape compound{false};
    std::unique_ptr<btRigidBody> rigid;
};

}  // namespace platform::detail
