/*
 * Collects primitives during a frame and draws them with instancing. Init builds the shader and
 * one GpuMesh per mesh kind; Add packs each instance into a queue chosen by kind and by
 * translucency. Draw sets the shared uniforms, sends each non-empty queue to its GpuMesh, opaque
 * queues first, and then empties them all. The attribute locations in the vertex shader, the
 * layout of PackedInstance and the pointers set up in GpuMesh describe the same bytes and must
 * change together.
 */
#include "platform/render/MeshBatch.h"

#include "platform/render/GlApi.h"

#include <cstddef>
#include <cstdint>

#include "platform/render/PrimitiveMesh.h"

namespace platform::render {
namespace {

// Each aRow is one row of the model matrix, so a dot product with the local position gives one
// world coordinate. The mat3 constructor takes columns, hence the transpose. Normals are divided
// by the squared scale: at scale 2 along x, the x part is divided by 4 and multiplied by 2, ending
// at half, as the inverse transpose requires. The 1e-8 floor avoids dividing by a zero scale.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aRow0;
layout(location = 3) in vec4 aRow1;
layout(location = 4) in vec4 aRow2;
layout(location = 5) in vec4 aColor;
layout(location = 6) in vec4 aDim;
layout(location = 7) in vec4 aDimSteps;
layout(location = 8) in vec4 aDimCurve;
layout(location = 9) in vec4 aRim;
uniform mat4 uViewProjection;
uniform vec3 uTowardLight;
uniform vec3 uCameraPosition;
out float vLight;
out float vFacing;
flat out vec4 vColor;
flat out vec4 vDim;
flat out vec4 vDimSteps;
flat out vec4 vDimCurve;
flat out vec4 vRim;
void main() {
    vec4 local = vec4(aPosition, 1.0);
    vec3 world = vec3(dot(aRow0, local), dot(aRow1, local), dot(aRow2, local));
    mat3 linear = transpose(mat3(aRow0.xyz, aRow1.xyz, aRow2.xyz));
    // For translation * rotation * scale, the inverse transpose is linear / scale^2.
    vec3 scale2 = vec3(dot(linear[0], linear[0]), dot(linear[1], linear[1]),
                       dot(linear[2], linear[2]));
    vec3 normal = normalize(linear * (aNormal / max(scale2, vec3(1e-8))));
    // The light and the facing are interpolated as numbers; the bands are cut per pixel.
    vLight = dot(normal, uTowardLight);
    vFacing = dot(normal, normalize(uCameraPosition - world));
    vColor = aColor;
    vDim = aDim;
    vDimSteps = aDimSteps;
    vDimCurve = aDimCurve;
    vRim = aRim;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Light picks one of four flat bands: 0.5 gives vColor, 0.1 an even mix of vColor and vDimSteps,
// -0.3 gives vDim, and -0.9 an even mix of vDim and vDimCurve. Surfaces seen nearly edge-on then
// blend toward the rim colour; a rim alpha of 0.5 gives a blend of 0.3. The rim changes only rgb,
// so it never alters transparency.
constexpr const char* kFragmentShader = R"(
in float vLight;
in float vFacing;
flat in vec4 vColor;
flat in vec4 vDim;
flat in vec4 vDimSteps;
flat in vec4 vDimCurve;
flat in vec4 vRim;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 color;
    if (vLight >= 0.25) {
        color = vColor;
    } else if (vLight >= 0.0) {
        color = mix(vColor, vDimSteps, 0.5);
    } else if (vLight >= -0.7) {
        color = vDim;
    } else {
        color = mix(vDim, vDimCurve, 0.5);
    }
    if (vFacing < 0.2) {
        color.rgb = mix(color.rgb, vRim.rgb, 0.6 * vRim.a);
    }
    fragColor = color;
}
)";

// Clamps first, since converting an out-of-range float to a byte is undefined; adding 0.5 rounds
// to nearest, so 0.5 becomes 128.
std::uint8_t ToByte(float value) {
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
}

// Turns the column-major matrix into rows: row 1, column 3, the y translation, is read from m[13]
// and written to rows[7]. The bottom row is dropped, as the shader takes it to be 0, 0, 0, 1. The
// colour order here fixes which shader attribute, 5 to 9, receives which colour.
PackedInstance Pack(const MeshInstance& instance) {
    PackedInstance packed;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            packed.rows[row * 4 + column] = instance.model.m[column * 4 + row];
    }
    const Color* colors[5] = {&instance.color, &instance.dim, &instance.dimSteps,
                              &instance.dimCurve, &instance.rim};
    for (int i = 0; i < 5; ++i) {
        packed.colors[i][0] = ToByte(colors[i]->r);
        packed.colors[i][1] = ToByte(colors[i]->g);
        packed.colors[i][2] = ToByte(colors[i]->b);
        packed.colors[i][3] = ToByte(colors[i]->a);
    }
    return packed;
}

// With a buffer bound, glVertexAttribPointer takes a byte offset disguised as a pointer.
const void* Offset(std::size_t bytes) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bytes));
}

// 48 bytes of rows plus 20 of colours make 68, with no padding, so the whole vector can be
// uploaded as it stands.
static_assert(sizeof(PackedInstance) == 12 * sizeof(float) + 20);

}  // namespace

// The vertex and index buffers of one primitive, and an instance stream for each of the two
// passes (opaque, translucent), each with its own vertex array.
struct MeshBatch::GpuMesh {
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
    GLuint vertexArray[2] = {0, 0};
    GLuint instanceBuffer[2] = {0, 0};
    // Counted in instances, not bytes.
    std::size_t instanceCapacity[2] = {0, 0};

    explicit GpuMesh(const PrimitiveMesh& mesh) {
        indexCount = static_cast<GLsizei>(mesh.indices.size());
        glGenBuffers(1, &vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &indexBuffer);
        glGenVertexArrays(2, vertexArray);
        glGenBuffers(2, instanceBuffer);
        for (int pass = 0; pass < 2; ++pass) {
            glBindVertexArray(vertexArray[pass]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
            // The index buffer binding is stored in the vertex array, so it is made once per pass
            // with that array bound, while the shared data needs uploading only the first time.
            if (pass == 0) {
                glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                             static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint16_t)),
                             mesh.indices.data(), GL_STATIC_DRAW);
            }
            glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  Offset(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  Offset(offsetof(MeshVertex, normal)));
            // glVertexAttribPointer records the buffer bound at the time of the call, so this
            // switch sends the attributes below to the instance stream.
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer[pass]);
            for (GLuint row = 0; row < 3; ++row) {
                const GLuint location = 2 + row;
                glEnableVertexAttribArray(location);
                glVertexAttribPointer(
                    location, 4, GL_FLOAT, GL_FALSE, sizeof(PackedInstance),
                    Offset(offsetof(PackedInstance, rows) + row * 4 * sizeof(float)));
                // A divisor of 1 advances the attribute once per instance instead of once per
                // vertex.
                glVertexAttribDivisor(location, 1);
            }
            for (GLuint color = 0; color < 5; ++color) {
                const GLuint location = 5 + color;
                glEnableVertexAttribArray(location);
                // GL_TRUE maps bytes 0..255 back to 0..1. The five colours sit at offsets 48, 52,
                // 56, 60 and 64.
                glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_TRUE,
                                      sizeof(PackedInstance),
                                      Offset(offsetof(PackedInstance, colors) + color * 4));
                glVertexAttribDivisor(location, 1);
            }
        }
        glBindVertexArray(0);
    }
    ~GpuMesh() {
        glDeleteVertexArrays(2, vertexArray);
        glDeleteBuffers(2, instanceBuffer);
        glDeleteBuffers(1, &indexBuffer);
        glDeleteBuffers(1, &vertexBuffer);
    }

    // Expects at least one instance; MeshBatch::Draw skips empty queues. With no capacity yet, 100
    // instances reserve room for 150; the 151st raises it to 226. Only the filled part is
    // uploaded, and the instance count keeps the GPU from reading past it.
    void Draw(int pass, const std::vector<PackedInstance>& instances) {
        glBindVertexArray(vertexArray[pass]);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer[pass]);
        const std::size_t bytes = instances.size() * sizeof(PackedInstance);
        // Grown by half again, so a level that fills up does not reallocate every frame. The
        // storage is renewed each frame, so writing it never waits for the GPU to finish
        // reading the last frame's.
        if (instances.size() > instanceCapacity[pass])
            instanceCapacity[pass] = instances.size() + instances.size() / 2;
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(instanceCapacity[pass] * sizeof(PackedInstance)),
                     nullptr, GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
        glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(instances.size()));
    }
};

// Defaulted here because the unique_ptr members need the complete GpuMesh to delete it.
MeshBatch::MeshBatch() = default;
MeshBatch::~MeshBatch() = default;

// A shader error returns before any mesh is built, leaving meshes_ null; Draw therefore checks the
// shader before it touches them.
std::string MeshBatch::Init(bool gles) {
    std::string error = shader_.Build("mesh", gles, kVertexShader, kFragmentShader);
    if (!error.empty())
        return error;
    viewProjectionLocation_ = shader_.Uniform("uViewProjection");
    towardLightLocation_ = shader_.Uniform("uTowardLight");
    cameraLocation_ = shader_.Uniform("uCameraPosition");
    for (int kind = 0; kind < kKinds; ++kind) {
        const PrimitiveMesh mesh = PrimitiveMesh::Build(static_cast<MeshKind>(kind));
        radius_[kind] = mesh.BoundingRadius();
        meshes_[kind] = std::make_unique<GpuMesh>(mesh);
    }
    return {};
}

// The rim's alpha is left out because it sets the rim's strength, not transparency. The test uses
// the float values: an alpha of 0.999 counts as translucent although it packs to 255.
void MeshBatch::Add(MeshKind kind, const MeshInstance& instance) {
    const auto index = static_cast<std::size_t>(kind);
    const bool translucent = instance.color.a < 1.0f || instance.dim.a < 1.0f ||
                             instance.dimSteps.a < 1.0f || instance.dimCurve.a < 1.0f;
    (translucent ? translucent_ : opaque_)[index].push_back(Pack(instance));
}

std::size_t MeshBatch::InstanceCount() const {
    std::size_t count = 0;
    for (int kind = 0; kind < kKinds; ++kind)
        count += opaque_[kind].size() + translucent_[kind].size();
    return count;
}

float MeshBatch::BoundingRadius(MeshKind kind) const {
    return radius_[static_cast<std::size_t>(kind)];
}

int MeshBatch::Draw(const Mat4& viewProjection, const Lighting& lighting) {
    if (!shader_.Ok()) {
        // Drops the queues even when nothing can be drawn, or they would grow with every frame.
        Clear();
        return 0;
    }
    glUseProgram(shader_.Id());
    glUniformMatrix4fv(viewProjectionLocation_, 1, GL_FALSE, viewProjection.m);
    glUniform3f(towardLightLocation_, lighting.towardLight.x, lighting.towardLight.y,
                lighting.towardLight.z);
    glUniform3f(cameraLocation_, lighting.cameraPosition.x, lighting.cameraPosition.y,
                lighting.cameraPosition.z);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    int drawCalls = 0;
    for (int kind = 0; kind < kKinds; ++kind) {
        if (opaque_[kind].empty())
            continue;
        meshes_[kind]->Draw(0, opaque_[kind]);
        ++drawCalls;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Translucent surfaces are still tested against the opaque depth but do not write their own,
    // so they cannot hide one another.
    glDepthMask(GL_FALSE);
    for (int kind = 0; kind < kKinds; ++kind) {
        if (translucent_[kind].empty())
            continue;
        meshes_[kind]->Draw(1, translucent_[kind]);
        ++drawCalls;
    }
    // glClear obeys the depth mask, so leaving it off would stop a later depth clear from working.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    Clear();
    return drawCalls;
}

// Clearing a vector keeps its storage, so the next frame can refill the queues without allocating
// again.
void MeshBatch::Clear() {
    for (int kind = 0; kind < kKinds; ++kind) {
        opaque_[kind].clear();
        translucent_[kind].clear();
    }
}

}  // namespace platform::render
