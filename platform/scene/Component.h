#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/scene/Ids.h"
#include "platform/scene/SmallObjectPool.h"
#include "platform/scene/Transform.h"

namespace platform {

class Component;

// Runs one hook for list[first], a component whose bit in `runnable` is set, and for the
// components after it that share its run function (neighbours in the list of one concrete type;
// the run ends at runEnds[first]), skipping those whose hook is not runnable; returns that end.
// Each component's own flags say whether it runs when the walk reaches it (the bits in
// `runnable` equal them and skip stretches of switched-off entries by whole words): a hook may
// switch off (or on) the objects that follow it.
struct HookRunFunctions;
using HookRunFunction = std::uint32_t (*)(Component* const* list, const std::uint32_t* runEnds,
                                          const std::uint64_t* runnable, std::uint32_t first,
                                          float seconds);
struct HookRunFunctions {
    HookRunFunction tick;
    HookRunFunction physicsStep;
    HookRunFunction lateTick;
};

// Base of every behaviour. The engine calls the hooks at fixed moments of a frame (see
// platform/loop/Runtime.h for the order); all of them are optional. Objects that are not active
// in the hierarchy get no hooks. Hooks are called by the engine only.
class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // Components live in the scene's pool (the destructor is virtual, so the size given back is
    // that of the whole object).
    static void* operator new(std::size_t bytes) { return SmallObjectPool::Allocate(bytes); }
    static void operator delete(void* pointer, std::size_t bytes) noexcept {
        SmallObjectPool::Free(pointer, bytes);
    }

    GameObject& Object() const { return transform_->Owner(); }
    Transform& GetTransform() const { return *transform_; }
    Scene& GetScene() const;  // defined in platform/scene/GameObject.h
    // The object's world position, GetTransform().Position(). Transforms lie side by side in
    // memory, so it is cheap for a pass over many objects.
    Vec3 WorldPosition() const { return transform_->Position(); }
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

    // Makes a component of type T. The scene calls the hooks of components made this way for a
    // whole run of neighbours of the same type at once, without a virtual call per component
    // when T's hooks are public; order and checks stay as they are. GameObject::AddComponent and
    // the asset loader make components with it.
    template <class T, class... Args>
    static std::unique_ptr<T> Make(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        component->runFunctions_ = &kRunFunctions<T>;
        // A hook T does not override never enters the scene's lists.
        component->flags_ = static_cast<std::uint8_t>(
            (component->flags_ & ~(kTickBit | kPhysicsBit | kLateBit)) | HookBitsOf<T>());
        return component;
    }

  protected:
    // A component whose frame tick has nothing to do for a while (a stopped effect) may switch
    // the tick off: the frame pass then skips it at no cost, until it is switched on again.
    // Switching it on during a pass lets the tick run in that pass when the component comes
    // after the one running. On by default.
    void SetTickEnabled(bool enabled);
    bool TickEnabled() const { return (flags_ & kTickOffBit) == 0; }

  private:
    friend class Scene;
    friend class GameObject;
    friend class Proximity;

    // A hook of T can be called without the virtual dispatch (T is the object's own type).
    template <class T>
    static constexpr bool kDirect = !std::is_same_v<T, Component>;
    // The hooks T (or a base between it and Component) overrides: a hook that is not overridden
    // names a member of Component itself. A hook that cannot be named from here (private, or
    // overloaded) counts as overridden; its base version, once called, drops it as before.
    template <class T>
    static consteval std::uint8_t HookBitsOf() {
        using Inherited = void (Component::*)(float);
        std::uint8_t bits = 0;
        if constexpr (requires { &T::Tick; }) {
            if (!std::is_same_v<decltype(&T::Tick), Inherited>)
                bits |= kTickBit;
        } else {
            bits |= kTickBit;
        }
        if constexpr (requires { &T::PhysicsStep; }) {
            if (!std::is_same_v<decltype(&T::PhysicsStep), Inherited>)
                bits |= kPhysicsBit;
        } else {
            bits |= kPhysicsBit;
        }
        if constexpr (requires { &T::LateTick; }) {
            if (!std::is_same_v<decltype(&T::LateTick), Inherited>)
                bits |= kLateBit;
        } else {
            bits |= kLateBit;
        }
        return bits;
    }
    // The first set bit at or after `from`, or `count` when there is none.
    static std::uint32_t NextSet(const std::uint64_t* bits, std::uint32_t count,
                                 std::uint32_t from) {
        if (from >= count)
            return count;
        std::uint32_t word = from >> 6;
        const std::uint32_t words = (count + 63) >> 6;
        std::uint64_t rest = bits[word] & (~std::uint64_t{0} << (from & 63));
        while (rest == 0) {
            if (++word == words)
                return count;
            rest = bits[word];
        }
        const auto found = static_cast<std::uint32_t>(word * 64 + std::countr_zero(rest));
        return found < count ? found : count;
    }

    // The walk of one run: `call` for each runnable entry from `first` to the run's end.
    template <std::uint8_t kHookBit, class Call>
    static std::uint32_t RunOf(Component* const* list, const std::uint32_t* runEnds,
                               const std::uint64_t* runnable, std::uint32_t first, Call call) {
        const std::uint32_t end = runEnds[first];
        for (std::uint32_t i = first; i < end;) {
            Component* c = list[i];
            if (c->Runnable(kHookBit)) [[likely]] {
                call(c);
                ++i;
            } else {
                i = NextSet(runnable, end, i + 1);
            }
        }
        return end;
    }
    template <class T>
    static std::uint32_t TickRun(Component* const* list, const std::uint32_t* runEnds,
                                 const std::uint64_t* runnable, std::uint32_t first,
                                 float seconds) {
        return RunOf<kTickBit>(list, runEnds, runnable, first, [seconds](Component* c) {
            if constexpr (kDirect<T> && requires(T & t, float f) { t.T::Tick(f); }) {
                static_cast<T*>(c)->T::Tick(seconds);
            } else {
                c->Tick(seconds);
            }
        });
    }
    template <class T>
    static std::uint32_t PhysicsStepRun(Component* const* list, const std::uint32_t* runEnds,
                                        const std::uint64_t* runnable, std::uint32_t first,
                                        float seconds) {
        return RunOf<kPhysicsBit>(list, runEnds, runnable, first, [seconds](Component* c) {
            if constexpr (kDirect<T> && requires(T & t, float f) { t.T::PhysicsStep(f); }) {
                static_cast<T*>(c)->T::PhysicsStep(seconds);
            } else {
                c->PhysicsStep(seconds);
            }
        });
    }
    template <class T>
    static std::uint32_t LateTickRun(Component* const* list, const std::uint32_t* runEnds,
                                     const std::uint64_t* runnable, std::uint32_t first,
                                     float seconds) {
        return RunOf<kLateBit>(list, runEnds, runnable, first, [seconds](Component* c) {
            if constexpr (kDirect<T> && requires(T & t, float f) { t.T::LateTick(f); }) {
                static_cast<T*>(c)->T::LateTick(seconds);
            } else {
                c->LateTick(seconds);
            }
        });
    }
    template <class T>
    static constexpr HookRunFunctions kRunFunctions{&TickRun<T>, &PhysicsStepRun<T>,
                                                    &LateTickRun<T>};
    // Components made without Make use kRunFunctions<Component>: the virtual hooks.
    enum FlagBits : std::uint8_t {
        kTickBit = 1,
        kPhysicsBit = 2,
        kLateBit = 4,
        kStartedBit = 8,   // has had its first frame
        kActiveBit = 16,   // mirrors the object's active-in-hierarchy flag, for the hot loops
        kTickOffBit = 32,  // SetTickEnabled(false)
    };
    // Whether the hook runs when a pass reaches the component; the scene keeps one bit per
    // component and hook equal to this (Scene::RefreshRunnable).
    bool Runnable(std::uint8_t hookBit) const {
        const auto needed = static_cast<std::uint8_t>(hookBit | kStartedBit | kActiveBit);
        const auto off = static_cast<std::uint8_t>(hookBit == kTickBit ? kTickOffBit : 0);
        return (flags_ & (needed | off)) == needed;
    }
    bool Started() const { return (flags_ & kStartedBit) != 0; }
    void DropHook(std::uint8_t bit);

    // The base implementations clear their hook bit, so a hook a class does not override is
    // called once and then left out of the lists.
    // Kept small (40 bytes): a level holds thousands of components, and every byte here is a
    // byte of each; a pass reads the flags, then the transform and the hook's own fields.
    const HookRunFunctions* runFunctions_ = &kRunFunctions<Component>;
    std::uint8_t flags_ = kTickBit | kPhysicsBit | kLateBit;
    bool created_ = false;
    // Place in the scene's hook order, or kNoHookIndex while the component is not in it.
    static constexpr std::uint32_t kNoHookIndex = UINT32_MAX;
    std::uint32_t hookIndex_ = kNoHookIndex;
    ComponentId id_;
    // The object's transform, null until attached; the object is its owner. Frame ticks read
    // the transform first, and one pointer keeps the base small.
    Transform* transform_ = nullptr;
};

}  // namespace platform
