/*
 * Collects coloured, textured triangles in CPU memory and sends them to GL in one upload per
 * flush. SetTexture sets the state that later AddTriangle calls compare with the last run, so a
 * run grows until the texture or its coverage mode changes. Flush then issues one draw per run, in
 * the order added, and empties both lists. Init has to succeed before Flush can draw.
 */
#include "platform/render/QuadBatch.h"

#include "platform/render/GlApi.h"

#include <cstddef>
#include <cstdint>

#include "platform/render/GlTexture.h"

namespace platform::render {
namespace {

// Pixels become clip coordinates with y flipped: on an 800 x 600 screen, (0, 0) maps to (-1, 1)
// and (800, 600) to (1, -1).
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0,
                       0.0, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(
uniform sampler2D uTexture;
uniform int uCoverage;
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 texel = texture(uTexture, vUv);
    if (uCoverage == 1) {
        fragColor = vec4(vColor.rgb, vColor.a * texel.r);
    } else {
        fragColor = vColor * texel;
    }
}
)";

// While a buffer is bound to GL_ARRAY_BUFFER, GL reads the attribute pointer argument as a byte
// offset into it, hence the cast.
const void* Offset(std::size_t bytes) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bytes));
}

}  // namespace

QuadBatch::~QuadBatch() {
    if (vertexArray_ != 0)
        glDeleteVertexArrays(1, &vertexArray_);
    if (vertexBuffer_ != 0)
        glDeleteBuffers(1, &vertexBuffer_);
}

// Returns an empty string on success, otherwise the shader's error, in which case no GL buffers
// are created.
std::string QuadBatch::Init(bool gles) {
    std::string error = shader_.Build("quads", gles, kVertexShader, kFragmentShader);
    if (!error.empty())
        return error;
    screenLocation_ = shader_.Uniform("uScreen");
    coverageLocation_ = shader_.Uniform("uCoverage");
    samplerLocation_ = shader_.Uniform("uTexture");
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    // The vertex array records the attribute layout together with the buffer bound at each
    // glVertexAttribPointer call, so Flush only has to bind it again.
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), Offset(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), Offset(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), Offset(offsetof(Vertex, r)));
    glBindVertexArray(0);
    return {};
}

void QuadBatch::SetTexture(const GlTexture& texture, bool coverage) {
    texture_ = texture.Id();
    coverage_ = coverage;
}

void QuadBatch::AddTriangle(const Point& a, const Point& b, const Point& c, const Color& color) {
    // A run's `first` is the vertex count before its first triangle is appended, so this check
    // must come before the vertices are pushed.
    if (runs_.empty() || runs_.back().texture != texture_ || runs_.back().coverage != coverage_)
        runs_.push_back({texture_, coverage_, vertices_.size(), 0});
    for (const Point* p : {&a, &b, &c})
        vertices_.push_back({p->x, p->y, p->u, p->v, color.r, color.g, color.b, color.a});
    runs_.back().count += 3;
}

void QuadBatch::AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                        float v1, const Color& color) {
    const Point topLeft{x0, y0, u0, v0};
    const Point topRight{x1, y0, u1, v0};
    const Point bottomRight{x1, y1, u1, v1};
    const Point bottomLeft{x0, y1, u0, v1};
    AddTriangle(topLeft, bottomLeft, bottomRight, color);
    AddTriangle(topLeft, bottomRight, topRight, color);
}

int QuadBatch::Flush(int width, int height) {
    int drawCalls = 0;
    // An unbuilt shader or an empty screen skips the drawing, but the lists are still cleared
    // below, so triangles do not pile up from frame to frame.
    if (!vertices_.empty() && shader_.Ok() && width > 0 && height > 0) {
        glUseProgram(shader_.Id());
        glUniform2f(screenLocation_, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(samplerLocation_, 0);
        glBindVertexArray(vertexArray_);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        // Fresh storage each frame: no wait for the GPU to finish reading the last one.
        if (vertices_.size() > capacity_)
            capacity_ = vertices_.size() + vertices_.size() / 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(Vertex)), nullptr,
                     GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                        vertices_.data());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha uses its own factors so that an opaque target stays opaque: with source alpha 0.25
        // over 1, the result is 0.25 + 1 * 0.75 = 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        for (const Run& run : runs_) {
            glBindTexture(GL_TEXTURE_2D, run.texture);
            glUniform1i(coverageLocation_, run.coverage ? 1 : 0);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first),
                         static_cast<GLsizei>(run.count));
            ++drawCalls;
        }
        glDisable(GL_BLEND);
        glBindVertexArray(0);
    }
    vertices_.clear();
    runs_.clear();
    return drawCalls;
}

}  // namespace platform::render
