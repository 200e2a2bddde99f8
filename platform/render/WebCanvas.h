#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/WindowExtent.h"

namespace platform {

// A finger or mouse event of the page, at its position on the canvas in CSS pixels (top-left
// origin, y down).
struct WebPointerEvent {
    enum class Kind { kDown, kMove, kUp };
    Kind kind = Kind::kDown;
    bool touch = false;  // a touch (with its id) or the mouse's left button
    long touchId = 0;    // the browser's identifier of the touch, kept while it is down
    float x = 0.0f;
    float y = 0.0f;
};

// What the canvas is opened with.
struct WebCanvasOptions {
    std::string selector = "#canvas";  // the page's <canvas> element, as a CSS selector
};

// The browser backend of the window layer: the page's canvas with a WebGL 2 (OpenGL ES 3.0)
// context made current, on emscripten's html5 API.
//
// - The drawing buffer follows the canvas's CSS size times the device pixel ratio (FollowSize,
//   once a frame: resizes, orientation changes and zoom alike), so one GL pixel is one device
//   pixel.
// - Every changed touch of a touch event (start, move, end, cancel) is an event with the touch's
//   id; the mouse's left button is one more pointer, its moves reported while it is held. The
//   page's default action for them (scrolling, zooming, the mouse events a browser makes up
//   from touches) is prevented.
// - Hidden() follows the page's visibility (a hidden tab, a phone's home screen).
// - A lost context (a phone reclaiming the GPU's memory while the page is in the background) is
//   asked back: ContextLost() holds until the browser restores it, TakeRestored() then says so
//   once; everything made in the old context is gone and must be made again.
//
// The page draws what the GL context holds at the end of each animation frame; there is no
// swap. Main thread only; one canvas a page; not copyable nor movable.
class WebCanvas {
  public:
    struct OpenResult;

    // Makes the context, or says in `error` why not (no such canvas, no WebGL 2).
    static OpenResult Open(const WebCanvasOptions& options);

    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Sizes the drawing buffer to the canvas's CSS size times the device pixel ratio (each side
    // at least 1 pixel); true when the size changed.
    bool FollowSize();
    // The drawing buffer's size in device pixels, as FollowSize last set it.
    WindowExtent DrawableSize() const { return pixels_; }
    // The canvas's size in CSS pixels (what pointer positions use), rounded.
    WindowExtent CssSize() const { return css_; }
    // Device pixels per CSS pixel along each side, as FollowSize last measured them.
    float PixelsPerCssX() const;
    float PixelsPerCssY() const;

    // The pointer events since the last call, oldest first.
    std::vector<WebPointerEvent> TakePointerEvents();
    bool Hidden() const { return hidden_; }
    bool ContextLost() const { return lost_; }
    // True once after the browser gave a lost context back (made current again here).
    bool TakeRestored();

  private:
    WebCanvas() = default;
    struct Callbacks;
    friend struct Callbacks;

    std::string selector_;
    std::intptr_t context_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
    double cssWidth_ = 1.0;
    double cssHeight_ = 1.0;
    WindowExtent css_{1, 1};
    WindowExtent pixels_{1, 1};
    bool mouseHeld_ = false;
    bool hidden_ = false;
    bool lost_ = false;
    bool restored_ = false;
    std::vector<WebPointerEvent> events_;
};

struct WebCanvas::OpenResult {
    std::unique_ptr<WebCanvas> canvas;  // null on failure
    std::string error;                  // empty on success
};

}  // namespace platform
