/*
 * Builds a GL program from two shader bodies and owns it until the next Build or destruction.
 * Build puts the version prefix before each body, compiles both stages, links them and stores the
 * program only if all of that worked. Errors travel back as text holding the driver's log, and the
 * GL objects created on the way are deleted on the failing paths.
 */
#include "platform/render/ShaderProgram.h"

#include <fmt/format.h>
#include "platform/render/GlApi.h"

#include <vector>

namespace platform::render {
namespace {

// Shaders and programs have separate query calls, hence the flag. The buffer has at least one zero
// byte, so an object without a log gives an empty string.
std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

// Returns 0 on failure, which is never a valid shader name, and fills `error`; on success the
// caller owns the shader and `error` is untouched.
GLuint Compile(GLenum stage, const std::string& source, std::string& error, std::string_view name) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error =
            fmt::format("shader {} ({}): {}", name,
                        stage == GL_VERTEX_SHADER ? "vertex" : "fragment", InfoLog(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    if (program_ != 0)
        glDeleteProgram(program_);
}

std::string ShaderProgram::Prefix(bool gles) {
    return gles ? "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n"
                : "#version 330 core\n";
}

std::string ShaderProgram::Build(std::string_view name, bool gles, std::string_view vertexBody,
                                 std::string_view fragmentBody) {
    // The old program goes first, so after a failed rebuild Ok() is false and no stale program
    // stays in use.
    if (program_ != 0) {
        glDeleteProgram(program_);
        program_ = 0;
    }
    std::string error;
    // GLSL requires #version ahead of everything but comments and blank space, so the prefix leads
    // the source.
    const std::string prefix = Prefix(gles);
    const GLuint vertex = Compile(GL_VERTEX_SHADER, prefix + std::string(vertexBody), error, name);
    if (vertex == 0)
        return error;
    const GLuint fragment =
        Compile(GL_FRAGMENT_SHADER, prefix + std::string(fragmentBody), error, name);
    if (fragment == 0) {
        glDeleteShader(vertex);
        return error;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here; GL frees it when the program goes, so
    // this serves both the linked and the failed case.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = fmt::format("shader {} (link): {}", name, InfoLog(program, true));
        glDeleteProgram(program);
        return error;
    }
    program_ = program;
    return {};
}

// GL ignores uniform writes to location -1, so callers can pass the result on without testing it.
int ShaderProgram::Uniform(const char* name) const {
    return program_ != 0 ? glGetUniformLocation(program_, name) : -1;
}

}  // namespace platform::render
