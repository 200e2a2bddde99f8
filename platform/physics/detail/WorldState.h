#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/detail/CapsuleBoxContact.h"
#include "platform/physics/detail/Pool.h"
#include "platform/physics/detail/RayColumns.h"
#include "platform/physics/detail/Records.h"
#include "platform/physics/detail/RestingTree.h"
#include "platform/physics/detail/SingleChildCompound.h"
#include "platform/physics/detail/TriggerTracker.h"

namespace platform {
class Scene;
}

namespace platform::detail {

struct RaySegment;  // RayQuery.cpp

// The last turn KinematicAwareWorld worked out for a body over a step: the rotation it started
// from, the angular velocity and the step's length, and the rotation it came to.
struct TurnMemo {
    bool known = false;
    btMatrix3x3 from;
    btVector3 angularVelocity;
    btScalar timeStep = 0;
    btMatrix3x3 to;
};

// Everything behind PhysicsWorld: the Bullet world, the records of the registered colliders and
// bodies, and the passes that keep Bullet in step with the scene.
//
// Sync runs before every step and every ray cast. It looks only at colliders that may have
// changed: those on the dirty list, which their setters, their bodies' arrival and departure
// and the scene's watched changes (each collider's object is watched: a move, also through an
// ancestor, and a switch on or off) put there. A listed collider whose object's active flag and
// ChangeStamp still match what was applied costs that check only. Bodies are few; before a step
// each one in the world is compared, fields included, and of the others those on the scene's
// watched list (bodies' objects are watched too: a switch on lists them) and new ones; before a
// ray cast only those listed and new ones.
// Bullet's world, but a kinematic body that did not move since the last step (the common case:
// code teleports kinematic bodies, which leaves them no velocity) skips the velocity worked out
// from its two poses, which costs a rotation difference per body and step, and keeps its place
// in the broadphase.
class KinematicAwareWorld : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Bullet's, less the broadphase update of a kinematic body whose box did not change: the
    // update would keep it among the moving objects, which are paired against the rest every
    // step, though it stands still.
    void updateAabbs() override;

    // Bullet's, with this step's lists of bodies made first (see PrepareStep).
    int stepSimulation(btScalar timeStep, int maxSubSteps, btScalar fixedTimeStep) override;
    // Bullet's two, over this step's simulated bodies only.
    void applyGravity() override;
    void clearForces() override;

    // A kinematic body's box and velocities are worked out again only after this: its
    // placement or its shape changed, or it joined the world. Bullet does not move kinematic
    // bodies by itself, nor does anything else set their velocities.
    void MarkBoxStale(btCollisionObject& body) {
        body.setUserIndex3(kBoxStale | kVelocityStale);
        anyMarked_ = true;
    }

    // Bullet's, noting that the lists of bodies must be made again (see PrepareStep).
    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;
    void addCollisionObject(btCollisionObject* object, int group = btBroadphaseProxy::StaticFilter,
                            int mask = btBroadphaseProxy::AllFilter ^
                                       btBroadphaseProxy::StaticFilter) override;
    void removeCollisionObject(btCollisionObject* object) override;

  private:
    static constexpr int kBoxStale = 1;
    static constexpr int kVelocityStale = 2;

  protected:
    void saveKinematicState(btScalar timeStep) override;
    // Bullet's own two, with the one difference that a spinning body's rotation over the step
    // takes its sine and cosine from platform/math/FloatMath.h instead of the C library, whose
    // last bits differ between the native and the WebAssembly build. Bodies with continuous
    // collision detection, or speculative contact restitution, leave the whole step to Bullet.
    void predictUnconstraintMotion(btScalar timeStep) override;
    void integrateTransforms(btScalar timeStep) override;
    // Bullet's step, which passes over the actions (the game adds none) even when there are
    // none.
    void internalSingleStepSimulation(btScalar timeStep) override;
    // Bullet's predicts every moving body's pose to look for fast movers; with no body set for
    // continuous collision detection it finds none, and only resets the hit fractions.
    void createPredictiveContacts(btScalar timeStep) override;

    // Bullet's two passes over the objects (the island manager's updateActivationState and
    // storeIslandActivationState) in one, and a second over the moving bodies alone: the same
    // tags, ids and hit fractions at the end, and the same union find.
    void calculateSimulationIslands() override;
    // Bullet's, less the gyroscopic term of a body that does not turn: with no angular velocity
    // (every component +0) the term is a zero vector, and all the solver does with the torque
    // impulse it joins is add it to that +0 velocity, where no zero changes the sum. With no
    // joints, the islands go to the solver in the groups Bullet's would make, without its
    // sorting of and search through the joints.
    void solveConstraints(btContactSolverInfo& solverInfo) override;

  public:
    // Nothing: the bodies here have no motion state (WorldState::WriteBack reads their poses),
    // and Bullet's pass would only look at each body to find that out.
    void synchronizeMotionStates() override {}

  protected:
    // Bullet's, over this step's simulated bodies only: for a kinematic body that never sleeps
    // it changes nothing.
    void updateActivationState(btScalar timeStep) override;

    // For tests: Bullet's own passes, without the shortcuts above that skip work whose result
    // is known (the gyroscopic term, damping, the turn, the islands, the step's sequence).
    bool fullPasses_ = false;

  private:
    bool BulletIntegratesThisStep() const;
    // Sorts the bodies once a step for the passes that follow. A kinematic body that never
    // sleeps (they all are: WorldState::ApplySettings) is left to Bullet's broadphase and
    // solver: gravity, forces (the game applies none to it), motion, sleep and hit fractions
    // (only continuous collision detection changes those) are nothing to it. Each list keeps
    // Bullet's order of the bodies, so the results stay those of Bullet's own passes.
    // The lists stay from the last step while they hold: no body joined or left the world, no
    // kinematic body was marked stale, and the last sort put none of the kinematic ones in
    // any list (then, with no mark since, the sort would put none in again; what it keeps of
    // the others depends on the membership only). Nothing here sets a body's motion threshold
    // for continuous collision detection, so the one found in the last sort stands too.
    void PrepareStep();

    bool stepping_ = false;          // within stepSimulation, where the lists below hold
    bool bulletIntegrates_ = false;  // BulletIntegratesThisStep, worked out once
    // Whether Bullet's collision objects are its moving bodies, in the same order: then the
    // box updates can go by boxCandidates_.
    bool objectsAreBodies_ = false;
    std::vector<btRigidBody*> simulated_;       // all but the never-sleeping kinematic ones
    std::vector<btRigidBody*> boxCandidates_;   // those updateAabbs may move
    std::vector<btRigidBody*> kinematicMoved_;  // awake kinematic bodies with stale velocity
    bool listsHold_ = false;                    // see PrepareStep
    bool anyMarked_ = false;                    // MarkBoxStale since the last sort
    bool listsContinuous_ = false;              // the dispatch's continuous flag at the last sort
    bool listsFoundMotionThreshold_ = false;
    std::vector<btRigidBody*> stillBodies_;  // scratch: bodies solved without the term
    std::vector<TurnMemo> turnMemos_;        // by the body's place in the world
    std::vector<int> islandObjects_;         // scratch: the places of the moving bodies
    btAlignedObjectArray<btCollisionObject*> groupBodies_;        // scratch: a solver group's
    btAlignedObjectArray<btPersistentManifold*> groupManifolds_;  // bodies and contacts
};

// Bullet's solver, with a short path for a group of bodies that touch nothing and are held by
// nothing (the character in the air or between tiles): what Bullet's passes would do to each
// body, which is adding the step's force and torque impulses to its velocities, without the
// passes themselves. Anything else is Bullet's; with no joints, its iterations run without
// their profile zones and the passes over no joints.
class ContactSolver final : public btSequentialImpulseConstraintSolver {
  public:
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                        int numManifolds, btTypedConstraint** constraints, int numConstraints,
                        const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                        btDispatcher* dispatcher) override;

  protected:
    // Bullet's, without its profile zone and loops when there are no joints.
    void convertJoints(btTypedConstraint** constraints, int numConstraints,
                       const btContactSolverInfo& info) override;
    btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                               btPersistentManifold** manifolds, int numManifolds,
                                               btTypedConstraint** constraints, int numConstraints,
                                               const btContactSolverInfo& info,
                                               btIDebugDraw* debugDrawer) override;

  private:
    // One of Bullet's iterations over the contact, friction and rolling friction rows, in its
    // order: the residual it gives.
    btScalar ContactIteration();
};

class WorldState {
  public:
    WorldState(Scene& scene, const PhysicsSettings& settings);
    WorldState(const WorldState&) = delete;
    WorldState& operator=(const WorldState&) = delete;
    ~WorldState();

    // From the components' Created hooks, setters and destructors.
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);
    void AddBody(RigidBody& body);
    void RemoveBody(RigidBody& body);
    // Applies a body's fields to Bullet where they differ from what was applied.
    void ApplyBodySettings(BodyRecord& body);

    // Before a step: everything. Before a ray cast: the same for colliders, and of the bodies
    // those that moved, were switched on or off, or are new.
    void Sync();
    // With a ray, only what may change its answer: some of the colliders it cannot meet stay
    // listed for the next step (MayWaitForStep).
    void SyncForQuery(std::uint32_t layerMask = kAllLayersMask, const RaySegment* ray = nullptr);
    void Step(float stepSeconds);
    std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                      std::uint32_t layerMask);
    bool RaycastAny(const Vec3& origin, const Vec3& direction, float maxDistance,
                    std::uint32_t layerMask);

    Vec3 Gravity() const { return gravity_; }
    void SetGravity(const Vec3& gravity);
    bool QueriesHitTriggers() const { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool hitTriggers) { queriesHitTriggers_ = hitTriggers; }
    std::size_t ColliderCount() const { return colliders_.size(); }
    std::size_t BodyCount() const { return bodies_.size(); }

  private:
    void SyncBody(BodyRecord& body);
    // Whether the component's fields and the step length read as the last ApplySettings left
    // them (its `seen`), which then would change nothing. Inline, in WorldState.cpp.
    bool FieldsAsApplied(const BodyRecord& body) const;
    void EnterBody(BodyRecord& body);
    void LeaveBody(BodyRecord& body);
    void ApplySettings(BodyRecord& body, bool force);
    void ApplyMass(BodyRecord& body);
    void ApplyDamping(BodyRecord& body);
    void AddRigidToWorld(BodyRecord& body);
    // Keeps liveBodies_ and liveDynamic_ in step with a body's inWorld flag.
    void SetBodyInWorld(BodyRecord& body, bool inWorld);
    // Fills bodiesToSync_ with the indices of the bodies a Sync must look at, in index order:
    // those in the world (with `live`), the new ones and those on objects the scene listed as
    // changed. False when an object with several bodies changed: then every body is looked at.
    // With `live`, an empty list means the bodies in the world and no others.
    bool CollectBodiesToSync(bool live);
    // SyncBody on the bodies bodiesToSync_ lists (`listedOnly`), or on every body.
    void SyncBodies(bool listedOnly);
    // Before a step with every body in the world: sets `listed` on the bodies whose objects the
    // scene listed as changed. False, with none set, when an object with several bodies changed.
    // A body not listed since a sync last looked at it is switched on and where it was left
    // (each Sync and SyncForQuery looks at every body it takes a listing of).
    bool MarkListedBodies();
    // The body on an object the scene listed as changed: null when the object is gone or has
    // none; `several` when it has more than one (then no single body is the answer).
    BodyRecord* ListedBody(ObjectId id, bool& several) const;
    void TeleportBody(BodyRecord& body);
    void RebuildCompound(BodyRecord& body);
    void MarkCompoundDirty(BodyRecord& body) {
        body.compoundDirty = true;
        anyCompoundDirty_ = true;
    }

    void MarkDirty(ColliderRecord& record);
    // Applies what changed on the listed colliders; with a ray, those that cannot change its
    // answer may stay listed for the step (MayWaitForStep).
    void SyncColliders(std::uint32_t layerMask = kAllLayersMask, const RaySegment* ray = nullptr);
    bool MayWaitForStep(const ColliderRecord& record, const ColliderHotEntry& hot, bool wanted,
                        std::uint32_t layerMask, const RaySegment& ray) const;
    bool OutOfReach(const ColliderRecord& record, const RaySegment& ray) const;
    void MarkWatchedColliders();
    void SyncCollider(ColliderRecord& record);
    // Places a collider whose shape, trigger flag and home are applied: a part (`partChanged`:
    // its shape or trigger flag just changed) also where it sits on its body. One out of the
    // world joins it in `role`.
    void Place(ColliderRecord& record, BodyRecord* body, const Transform& transform,
               bool partChanged, ColliderRole role = ColliderRole::Static);
    void EnterCollider(ColliderRecord& record, ColliderRole role);
    RestingEntry PrepareEntry(ColliderRecord& record, ColliderRole role);
    void Entered(ColliderRecord& record);
    void EnterPendingStatics();
    void RefreshBounds(ColliderRecord& record);
    // Tells the trigger tracker the boxes the record has now in the broadphases.
    void NoteBoxes(ColliderRecord& record);
    void LeaveCollider(ColliderRecord& record);
    void SetHome(ColliderRecord& record, BodyRecord* body);
    // The last answer while it holds (inline, in WorldState.cpp), else SearchBody's.
    BodyRecord* FindBody(ColliderRecord& record) const;
    BodyRecord* SearchBody(ColliderRecord& record) const;
    // The object's first RigidBody, as GetComponent<RigidBody> finds it.
    const RigidBody* BodyComponentOn(const GameObject& object) const;

    void WriteBack();
    void DeliverChanges();
    void NotifyExitOfDestroyed(Collider& destroyed, std::vector<ColliderRecord*>& partners);

    Scene& scene_;
    Vec3 gravity_;
    bool queriesHitTriggers_ = true;
    float stepSeconds_ = 0.02f;  // length of the last step, for damping
    std::uint64_t nextSequence_ = 1;

    // Bullet's pools start at 4,096 contact manifolds and collision algorithms, a few megabytes
    // laid out (and zeroed) for every world; the levels meet two manifolds and six algorithms at
    // once, a whole game with debris a few dozen, and more come from the heap, which changes no
    // result (a run with pools of four plays the same, bit for bit).
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 64;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
        return info;
    }
    btDefaultCollisionConfiguration configuration_{PoolSizes()};
    CapsuleBoxContact capsuleBoxContact_;      // registered with dispatcher_, which goes first
    SingleChildCompound singleChildCompound_;  // the same
    btCollisionDispatcher dispatcher_{&configuration_};
    // The records' slots for the proxies of static colliders (MakeRestingProxy), which never
    // leave through Bullet's destroyProxy; ahead of the broadphases, which go first.
    Pool<btDbvtProxy> restingSlots_;
    btDbvtBroadphase broadphase_;
    ContactSolver solver_;
    KinematicAwareWorld world_{&dispatcher_, &broadphase_, &solver_, &configuration_};
    // Body parts and static triggers, for ray casts and trigger tests (which also look up the
    // solid static colliders in broadphase_); never asked for pairs.
    btDbvtBroadphase queries_;

    Pool<ColliderRecord> records_;
    std::vector<ColliderRecord*> colliders_;  // made in records_
    std::vector<ColliderHotEntry> hot_;       // parallel to colliders_
    // Colliders to look at in the next Sync; a removed one leaves a null behind.
    std::vector<ColliderRecord*> dirty_;
    std::vector<ObjectId> watchedChanges_;  // scratch for the scene's list
    // The colliders registered on each object, by its slot in the scene: a watched change of an
    // object with one collider finds it without a look through the object's components.
    struct ObjectColliders {
        ColliderRecord* only = nullptr;  // while count is 1
        std::uint32_t count = 0;
    };
    std::vector<ObjectColliders> collidersBySlot_;
    std::uint64_t bodiesVersion_ = 0;  // increases as bodies join and leave
    // Whether components of a type are RigidBodies, by the address of the type's type_info: a
    // level's thousands of colliders sit on objects of a few component types, and a dynamic_cast
    // per component and ancestor was most of each collider's search for its body. A type whose
    // slot another took is asked again.
    struct BodyType {
        const std::type_info* type = nullptr;
        bool isBody = false;
    };
    mutable BodyType bodyTypes_[64];
    // The bodies on each object, by its slot in the scene (bodies' objects are watched too),
    // the bodies made since the last Sync, and scratch for SyncForQuery.
    struct ObjectBodies {
        BodyRecord* only = nullptr;  // while count is 1
        std::uint32_t count = 0;
    };
    std::vector<ObjectBodies> bodiesBySlot_;
    std::vector<BodyRecord*> newBodies_;
    std::vector<std::size_t> bodiesToSync_;
    std::vector<std::size_t> mergedBodies_;
    std::vector<BodyRecord*> liveSnapshot_;
    bool anyCompoundDirty_ = false;  // whether a Sync must look for compounds to rebuild
    std::vector<std::unique_ptr<BodyRecord>> bodies_;
    // The bodies in Bullet's world, in index order: what a step's passes over bodies visit. A
    // body out of the world changes only when the scene lists its object (switched on or off)
    // or when it is new, so the rest of bodies_ needs no look each step.
    std::vector<BodyRecord*> liveBodies_;
    std::vector<BodyRecord*> liveDynamic_;  // those of them not kinematic, in index order
    TriggerTracker triggers_;
    std::vector<TriggerChange> changes_;
    // The proxies of the static colliders that join in one Sync, added together at its end (see
    // EnterPendingStatics); true for a solid one. Their records count as in the world already.
    std::vector<std::pair<btDbvtProxy*, bool>> pendingStatics_;
    std::vector<const btDbvtNode*> rayStack_;  // scratch for a ray's walk of the trees
    // What vertical rays keep of each broadphase (RayColumns): every change of a leaf whose box
    // a ray may meet is reported to them (the static colliders' and the parts' leaves; bodies'
    // own leaves are never reported by a ray).
    bool rayColumnsOff_ = false;
    RayColumns queryColumns_{rayColumnsOff_};  // of queries_
    RayColumns solidColumns_{rayColumnsOff_};  // of broadphase_
};

}  // namespace platform::detail
