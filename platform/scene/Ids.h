#pragma once

#include <cstdint>

namespace platform {

// Slot index plus generation: a handle whose slot was freed and reused reads as gone.
struct ObjectId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    constexpr bool operator==(const ObjectId&) const = default;
};

struct ComponentId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    constexpr bool operator==(const ComponentId&) const = default;
};

class Scene;
class GameObject;
class Transform;
class Component;
class Collider;  // defined by the physics module; the scene only passes it to trigger hooks

}  // namespace platform
