#pragma once

#include <string>
#include <string_view>

namespace platform::render {

// A linked GL program from one vertex and one fragment body written in the common subset of
// GLSL 3.30 core and GLSL ES 3.00: the body has no #version line; Build puts `#version 330
// core`, or `#version 300 es` with float precision, in front, as the context needs.
// Needs a current GL context for its whole life.
class ShaderProgram {
  public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Compiles and links; returns an empty text, else the compiler's log naming `name`.
    std::string Build(std::string_view name, bool gles, std::string_view vertexBody,
                      std::string_view fragmentBody);
    bool Ok() const { return program_ != 0; }
    unsigned Id() const { return program_; }
    // -1 when the program has no such uniform (e.g. the compiler dropped it).
    int Uniform(const char* name) const;

    // The #version (and precision) lines for a context.
    static std::string Prefix(bool gles);

  private:
    unsigned program_ = 0;
};

}  // namespace platform::render
