#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/math/Vec3.h"
#include "platform/render/Immediate2D.h"
#include "platform/render/RenderStats.h"

namespace platform {

class Scene;

struct SceneRendererOptions {
    bool gles = false;  // the context is OpenGL ES (GlWindow::IsGles)
    // Where Image sprites are loaded from; empty: every sprite draws as a plain rectangle.
    std::filesystem::path assetsRoot;
    // The TrueType font of every text; empty: DejaVu Sans from the system's font folders.
    std::string fontPath;
    // Direction from a surface toward the sun (normalised here).
    Vec3 towardLight{0.35f, 0.85f, -0.4f};
};

// Draws a scene through its main camera, read only: the MeshRenderer primitives with flat toon
// shading from their colour properties, particle bursts of playing ParticleSystems, world
// labels (Texts outside every canvas, at their object's position, facing the camera, fontSize /
// 100 world units tall times the object's y scale, painted over the meshes, nearer ones over
// farther ones), then every shown Canvas's images and texts.
// Objects inactive in the hierarchy and disabled components are not drawn.
//
// Meshes are instanced, so the number of draw calls stays the same however many objects are
// on screen. The shaders are in the common subset of GLSL 3.30 core and GLSL ES 3.00.
// Needs the GL context it was created in to be current for every call and its whole life.
class SceneRenderer {
  public:
    struct CreateResult;
    // Fails (with the shader log) only when the shaders cannot be built. A missing or broken
    // font is logged as an error and leaves texts undrawn (FontError says why).
    static CreateResult Create(const SceneRendererOptions& options);

    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Clears the viewport of pixelWidth x pixelHeight to the camera's background colour and
    // draws. Without a main camera the background is black and only canvases are drawn.
    RenderStats Draw(const Scene& scene, int pixelWidth, int pixelHeight);

    // Queue shapes and text to draw above everything, then FlushImmediate once per frame;
    // returns its draw calls.
    Immediate2D& Immediate();
    int FlushImmediate(int pixelWidth, int pixelHeight);

    const std::string& FontError() const;

  private:
    struct State;
    explicit SceneRenderer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

struct SceneRenderer::CreateResult {
    std::unique_ptr<SceneRenderer> renderer;  // null on failure
    std::string error;
};

}  // namespace platform
