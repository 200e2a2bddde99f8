#pragma once

#include <memory>
#include <string>

#include "platform/render/WindowExtent.h"

struct SDL_Window;

namespace platform {

// What the window is opened with.
struct GlWindowOptions {
    std::string title = "Runner";
    int width = 540;  // points (window units; pixels unless the screen is high-DPI)
    int height = 960;
    bool resizable = true;
    bool highDpi = true;    // ask for a drawable in the screen's real pixels
    bool hidden = false;    // make the window without showing it (tests, screenshots)
    bool vsync = true;      // a failure to set it is logged and ignored
    bool glesOnly = false;  // skip desktop OpenGL (checks the shaders in the browser's subset)
};

// An SDL2 window with an OpenGL context made current on the calling thread: OpenGL 3.3 core
// when the driver gives it, else OpenGL ES 3.0. GL calls go through epoxy.
//
//     auto window = platform::GlWindow::Open({});
//     if (!window.window) { Log::Error("{}", window.error); ... }
//
// Under no display, SDL_VIDEODRIVER=offscreen renders through Mesa's EGL. The window owns SDL's
// video subsystem while it lives (SDL_InitSubSystem / SDL_QuitSubSystem are reference counted,
// so other SDL users are undisturbed). Main thread only; not copyable nor movable.
class GlWindow {
  public:
    struct OpenResult;

    // Opens a window, or says in `error` why it could not (no display, no GL driver, ...).
    static OpenResult Open(const GlWindowOptions& options);

    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    SDL_Window* Window() const { return window_; }
    // The SDL_GLContext (a void pointer).
    void* Context() const { return context_; }
    // True when the context is OpenGL ES (shaders then need `#version 300 es`).
    bool IsGles() const { return gles_; }
    // The drawable's size in pixels (what glViewport and screenshots use).
    WindowExtent DrawableSize() const;
    // The window's size in points (what SDL's mouse coordinates use).
    WindowExtent WindowSize() const;
    // Shows the frame drawn so far.
    void Swap();

  private:
    GlWindow() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
};

struct GlWindow::OpenResult {
    std::unique_ptr<GlWindow> window;  // null on failure
    std::string error;                 // empty on success
};

}  // namespace platform
