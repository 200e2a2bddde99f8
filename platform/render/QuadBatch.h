#pragma once

#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/render/ShaderProgram.h"

namespace platform::render {

class GlTexture;

// Screen-space triangles in pixels (top-left origin, y down), drawn in the order they were
// added with alpha blending and no depth test. Consecutive triangles of the same texture share
// one draw call; changing the texture starts another. Needs a current GL context for its life.
class QuadBatch {
  public:
    QuadBatch() = default;
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    std::string Init(bool gles);

    // What the next triangles sample: a coverage texture (one channel: the colour's alpha is
    // scaled by it, as for text) or a colour texture (multiplied by the colour).
    void SetTexture(const GlTexture& texture, bool coverage);

    struct Point {
        float x, y;  // pixels
        float u, v;  // texture coordinates
    };
    void AddTriangle(const Point& a, const Point& b, const Point& c, const Color& color);
    void AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                 const Color& color);

    // Draws everything added on a screen of width x height pixels and clears it; returns the
    // number of draw calls.
    int Flush(int width, int height);
    bool Empty() const { return vertices_.empty(); }

  private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
    };
    struct Run {
        unsigned texture;
        bool coverage;
        std::size_t first;  // vertex index
        std::size_t count;
    };

    ShaderProgram shader_;
    int screenLocation_ = -1;
    int coverageLocation_ = -1;
    int samplerLocation_ = -1;
    unsigned vertexArray_ = 0;
    unsigned vertexBuffer_ = 0;
    std::size_t capacity_ = 0;  // vertices the buffer holds
    unsigned texture_ = 0;
    bool coverage_ = true;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
};

}  // namespace platform::render
