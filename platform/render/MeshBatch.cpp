#include "platform/render/MeshBatch.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

#include "platform/render/PrimitiveMesh.h"

namespace platform::render {
namespace {

constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aDim;
layout(location = 8) in vec4 aDimSteps;
layout(location = 9) in vec4 aDimCurve;
layout(location = 10) in vec4 aRim;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec3 vWorld;
flat out vec4 vColor;
flat out vec4 vDim;
flat out vec4 vDimSteps;
flat out vec4 vDimCurve;
flat out vec4 vRim;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 linear = mat3(model);
    // For translation * rotation * scale, the inverse transpose is linear / scale^2.
    vec3 scale2 = vec3(dot(linear[0], linear[0]), dot(linear[1], linear[1]),
                       dot(linear[2], linear[2]));
    vNormal = linear * (aNormal / max(scale2, vec3(1e-8)));
    vWorld = world.xyz;
    vColor = aColor;
    vDim = aDim;
    vDimSteps = aDimSteps;
    vDimCurve = aDimCurve;
    vRim = aRim;
    gl_Position = uViewProjection * world;
}
)";

// Flat toon bands: lit, a step towards the dim colour, the dim colour, and its darkest curve.
// A thin flat rim outlines the silhouette.
constexpr const char* kFragmentShader = R"(
uniform vec3 uTowardLight;
uniform vec3 uCameraPosition;
in vec3 vNormal;
in vec3 vWorld;
flat in vec4 vColor;
flat in vec4 vDim;
flat in vec4 vDimSteps;
flat in vec4 vDimCurve;
flat in vec4 vRim;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 normal = normalize(vNormal);
    float light = dot(normal, uTowardLight);
    vec4 color;
    if (light >= 0.25) {
        color = vColor;
    } else if (light >= 0.0) {
        color = mix(vColor, vDimSteps, 0.5);
    } else if (light >= -0.7) {
        color = vDim;
    } else {
        color = mix(vDim, vDimCurve, 0.5);
    }
    vec3 toCamera = normalize(uCameraPosition - vWorld);
    float edge = 1.0 - max(dot(normal, toCamera), 0.0);
    if (edge > 0.8) {
        color.rgb = mix(color.rgb, vRim.rgb, 0.6 * vRim.a);
    }
    fragColor = color;
}
)";

static_assert(sizeof(MeshInstance) == (16 + 5 * 4) * sizeof(float));

}  // namespace

// The vertex and index buffers of one primitive, and an instance stream for each of the two
// passes (opaque, translucent), each with its own vertex array.
struct MeshBatch::GpuMesh {
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
    GLuint vertexArray[2] = {0, 0};
    GLuint instanceBuffer[2] = {0, 0};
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
            if (pass == 0) {
                glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                             static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint16_t)),
                             mesh.indices.data(), GL_STATIC_DRAW);
            }
            glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer[pass]);
            for (GLuint attribute = 0; attribute < 9; ++attribute) {
                const GLuint location = 2 + attribute;
                glEnableVertexAttribArray(location);
                glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(
                                          attribute * 4 * sizeof(float))));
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

    void Draw(int pass, const std::vector<MeshInstance>& instances) {
        glBindVertexArray(vertexArray[pass]);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer[pass]);
        const std::size_t bytes = instances.size() * sizeof(MeshInstance);
        if (instances.size() > instanceCapacity[pass]) {
            // Grow by half again, so a level that fills up does not reallocate every frame.
            instanceCapacity[pass] = instances.size() + instances.size() / 2;
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(instanceCapacity[pass] * sizeof(MeshInstance)),
                         nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
        glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(instances.size()));
    }
};

MeshBatch::MeshBatch() = default;
MeshBatch::~MeshBatch() = default;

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

void MeshBatch::Add(MeshKind kind, const MeshInstance& instance) {
    const auto index = static_cast<std::size_t>(kind);
    const bool translucent = instance.color.a < 1.0f || instance.dim.a < 1.0f ||
                             instance.dimSteps.a < 1.0f || instance.dimCurve.a < 1.0f;
    (translucent ? translucent_ : opaque_)[index].push_back(instance);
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
    glDepthMask(GL_FALSE);
    for (int kind = 0; kind < kKinds; ++kind) {
        if (translucent_[kind].empty())
            continue;
        meshes_[kind]->Draw(1, translucent_[kind]);
        ++drawCalls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    Clear();
    return drawCalls;
}

void MeshBatch::Clear() {
    for (int kind = 0; kind < kKinds; ++kind) {
        opaque_[kind].clear();
        translucent_[kind].clear();
    }
}

}  // namespace platform::render
