#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/Vec3.h"
#include "platform/ui/MeshRenderer.h"

namespace platform::render {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;  // unit length, pointing out of the surface
};

// The triangles of one primitive, unit size and centred on the origin (see MeshRenderer).
// Triangles wind counter-clockwise as seen from outside on the screen, so back faces can be
// culled.
struct PrimitiveMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;  // three per triangle

    // The radius of a sphere round the origin that holds every vertex.
    float BoundingRadius() const;

    static PrimitiveMesh Build(MeshKind kind);
};

}  // namespace platform::render
