#pragma once

#include <cstdint>

#include "platform/math/Vec3.h"

namespace platform {

enum class ColliderShapeKind : std::uint8_t { Box, Sphere, Capsule };

// The unscaled shape a collider asks for, in its object's local space. The physics world fits
// it to the object's lossy scale. Only the fields of `kind` are meaningful.
struct ColliderShape {
    ColliderShapeKind kind = ColliderShapeKind::Box;
    Vec3 center;                  // offset from the object's origin, local units
    Vec3 size{1.0f, 1.0f, 1.0f};  // box: full edge lengths
    float radius = 0.5f;          // sphere and capsule
    float height = 2.0f;          // capsule: end to end along local y, caps included

    constexpr bool operator==(const ColliderShape&) const = default;
};

}  // namespace platform
