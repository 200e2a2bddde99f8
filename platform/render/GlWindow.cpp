/*
 * Opens an SDL window together with an OpenGL context, and tears both down again. Open starts
 * SDL's video, then walks a list of context kinds, making a fresh window for each, until one
 * yields a context. The GlWindow takes over the handles only on that success, and its destructor
 * then gives back the window, the context and the video reference. When no kind works, Open
 * returns that reference itself and reports the error of each attempt.
 */
#include "platform/render/GlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <fmt/format.h>

#include "platform/log/Log.h"

namespace platform {

namespace {

struct ContextAttempt {
    int profile;
    int major;
    int minor;
    bool gles;
};

// Tried from top to bottom, so desktop OpenGL wins whenever both would work.
constexpr ContextAttempt kAttempts[] = {
    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false},
    {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true},
};

// SDL reads these attributes when it creates the window and the context, so they must be set
// before both. The reset drops whatever an earlier attempt or other code had set.
void SetContextAttributes(const ContextAttempt& attempt) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

}  // namespace

GlWindow::OpenResult GlWindow::Open(const GlWindowOptions& options) {
    OpenResult result;
    if (options.width <= 0 || options.height <= 0) {
        result.error =
            fmt::format("window: size {} x {} must be positive", options.width, options.height);
        return result;
    }
    // From here on the video subsystem holds one more reference, which each later way out must
    // hand to the window or give back.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        result.error = fmt::format(
            "window: SDL could not start its video ({}); is there a "
            "display? Without one, set SDL_VIDEODRIVER=offscreen",
            SDL_GetError());
        return result;
    }
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (options.highDpi)
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;

    // The constructor is private, so std::make_unique could not call it. While window_ is null,
    // destroying this object touches nothing in SDL.
    std::unique_ptr<GlWindow> window(new GlWindow());
    std::string failures;
    for (const ContextAttempt& attempt : kAttempts) {
        if (options.glesOnly && !attempt.gles)
            continue;
        SetContextAttributes(attempt);
        SDL_Window* sdlWindow =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
        if (sdlWindow == nullptr) {
            failures +=
                fmt::format("{}window ({}): {}", failures.empty() ? "" : "; ",
                            attempt.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core", SDL_GetError());
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
        if (context == nullptr) {
            failures +=
                fmt::format("{}{}: {}", failures.empty() ? "" : "; ",
                            attempt.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core", SDL_GetError());
            // The pixel format is fixed when a window is created, so the next attempt needs a new
            // window, not just a new context.
            SDL_DestroyWindow(sdlWindow);
            continue;
        }
        window->window_ = sdlWindow;
        window->context_ = context;
        window->gles_ = attempt.gles;
        break;
    }
    if (window->window_ == nullptr) {
        // The destructor quits the subsystem only for a window it holds.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        result.error = fmt::format("window: no OpenGL context could be made ({})", failures);
        return result;
    }
    SDL_GL_MakeCurrent(window->window_, window->context_);
    // The swap interval belongs to the current context, hence after SDL_GL_MakeCurrent. A refusal
    // to turn vsync off is not logged.
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
        Log::Info("window: vsync is not available ({})", SDL_GetError());
    result.window = std::move(window);
    return result;
}

// The context goes before its window, and the video subsystem last, since both depend on it.
GlWindow::~GlWindow() {
    if (context_ != nullptr)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

WindowExtent GlWindow::DrawableSize() const {
    WindowExtent size;
    SDL_GL_GetDrawableSize(window_, &size.width, &size.height);
    return size;
}

WindowExtent GlWindow::WindowSize() const {
    WindowExtent size;
    SDL_GetWindowSize(window_, &size.width, &size.height);
    return size;
}

void GlWindow::Swap() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace platform
