#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vec3.h"
#include "platform/render/RenderMath.h"
#include "platform/render/ShaderProgram.h"
#include "platform/ui/MeshRenderer.h"

namespace platform::render {

// One drawn primitive: its world placement and its toon material's colours.
struct MeshInstance {
    Mat4 model;
    Color color;     // lit side ("_Color")
    Color dim;       // side turned away from the light ("_ColorDim")
    Color dimSteps;  // the band between the two ("_ColorDimSteps")
    Color dimCurve;  // the darkest part of the dim side ("_ColorDimCurve")
    Color rim;       // silhouette edge ("_FlatRimColor"); alpha 0 draws no rim
};

// The instance as the GPU reads it: the model matrix's top three rows, colours in bytes.
// Small, since a software driver fetches it for every vertex.
struct PackedInstance {
    float rows[12];
    std::uint8_t colors[5][4];
};

// Draws primitives with flat toon shading, instanced: one draw call per mesh kind that has
// instances (opaque ones, then translucent ones with blending), however many objects there
// are. Add instances during a frame, then Draw once. Needs a current GL context for its life.
class MeshBatch {
  public:
    MeshBatch();
    ~MeshBatch();
    MeshBatch(const MeshBatch&) = delete;
    MeshBatch& operator=(const MeshBatch&) = delete;

    // Builds the meshes and the shader; an empty text, else what failed.
    std::string Init(bool gles);

    // A translucent instance (any colour alpha below 1) is drawn after every opaque one.
    void Add(MeshKind kind, const MeshInstance& instance);
    std::size_t InstanceCount() const;
    // The radius round the origin of the unit mesh of `kind`, for culling.
    float BoundingRadius(MeshKind kind) const;

    struct Lighting {
        Vec3 towardLight;  // unit vector from a surface toward the light
        Vec3 cameraPosition;
    };
    // Draws and clears what was added; returns the number of draw calls.
    int Draw(const Mat4& viewProjection, const Lighting& lighting);
    void Clear();

    static constexpr int kKinds = 6;

  private:
    struct GpuMesh;
    std::array<std::unique_ptr<GpuMesh>, kKinds> meshes_;
    std::array<float, kKinds> radius_{};
    std::array<std::vector<PackedInstance>, kKinds> opaque_;
    std::array<std::vector<PackedInstance>, kKinds> translucent_;
    ShaderProgram shader_;
    int viewProjectionLocation_ = -1;
    int towardLightLocation_ = -1;
    int cameraLocation_ = -1;
};

}  // namespace platform::render
