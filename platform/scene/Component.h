#pragma once

#include <cstdint>

#include "platform/scene/Ids.h"
#include "platform/scene/Transform.h"

namespace platform {

// Base of every behaviour. The engine calls the hooks at fixed moments of a frame (see
// platform/loop/Runtime.h for the order); all of them are optional. Objects that are not active
// in the hierarchy get no hooks. Hooks are called by the engine only.
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& Object() const { return *object_; }
    Transform& GetTransform() const { return *transform_; }
    Scene& GetScene() const;
    ComponentId Id() const { return id_; }
    // True once the object's destroy has been requested; it still works until the frame ends.
    bool IsBeingDestroyed() const;

    // Runs when the component comes into being in an active object: at once when added, or
    // inside the instancing call once the whole tree and its fields are in place, or when its
    // object first becomes active.
    virtual void Created() {}
    // Runs just before the component's first frame tick.
    virtual void FirstFrame() {}
    virtual void Tick(float deltaSeconds);
    virtual void PhysicsStep(float stepSeconds);
    virtual void LateTick(float deltaSeconds);
    virtual void TriggerEnter(Collider& other) { (void)other; }
    virtual void TriggerExit(Collider& other) { (void)other; }

    // Components of a lower order run each hook before those of a higher one; equal orders keep
    // tree order. Read when the hook lists are rebuilt.
    virtual int ExecutionOrder() const { return 0; }

private:
    friend class Scene;
    friend class GameObject;
    enum FlagBits : std::uint8_t {
        kTickBit = 1,
        kPhysicsBit = 2,
        kLateBit = 4,
        kStartedBit = 8,  // has had its first frame
        kActiveBit = 16,  // mirrors the object's active-in-hierarchy flag, for the hot loops
    };
    bool Runnable(std::uint8_t hookBit) const {
        const auto needed = static_cast<std::uint8_t>(hookBit | kStartedBit | kActiveBit);
        return (flags_ & needed) == needed;
    }
    bool Started() const { return (flags_ & kStartedBit) != 0; }

    // The base implementations clear their hook bit, so a hook a class does not override is
    // called once and then left out of the lists.
    std::uint8_t flags_ = kTickBit | kPhysicsBit | kLateBit;
    bool created_ = false;
    ComponentId id_;
    GameObject* object_ = nullptr;
    Transform* transform_ = nullptr;
};

}  // namespace platform
