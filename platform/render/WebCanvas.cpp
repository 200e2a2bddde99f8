/*
 * Opens a WebGL 2 context on a page's canvas element and turns browser events into state that the
 * caller polls. Open registers the handlers in Callbacks with the object's address; they only
 * queue pointer events or set flags. The caller collects these through TakePointerEvents and
 * TakeRestored, and calls FollowSize to notice layout or zoom changes. Pointer positions are in
 * CSS pixels, and PixelsPerCssX and PixelsPerCssY give the factors to drawing-buffer pixels.
 */
#include "platform/render/WebCanvas.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace platform {

// Handlers with the signatures Emscripten expects. Being nested gives them access to the private
// fields, and `data` is the WebCanvas passed at registration. A true return suppresses the
// browser's default action.
struct WebCanvas::Callbacks {
    static EM_BOOL Touch(int type, const EmscriptenTouchEvent* event, void* data) {
        auto& canvas = *static_cast<WebCanvas*>(data);
        WebPointerEvent::Kind kind = WebPointerEvent::Kind::kMove;
        // A cancelled touch counts as a release, otherwise its finger would seem to stay down for
        // good. What is neither start, end nor cancel is a move.
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART)
            kind = WebPointerEvent::Kind::kDown;
        else if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL)
            kind = WebPointerEvent::Kind::kUp;
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint& point = event->touches[i];
            // The event also lists fingers that did nothing. With two down and one moving, only
            // the moving one is queued, under its own identifier.
            if (!point.isChanged)
                continue;
            canvas.events_.push_back({kind, true, point.identifier,
                                      static_cast<float>(point.targetX),
                                      static_cast<float>(point.targetY)});
        }
        return EM_TRUE;  // no scrolling, zooming or made-up mouse events
    }

    static EM_BOOL Mouse(int type, const EmscriptenMouseEvent* event, void* data) {
        auto& canvas = *static_cast<WebCanvas*>(data);
        const auto x = static_cast<float>(event->targetX);
        const auto y = static_cast<float>(event->targetY);
        // `buttons` is a bit mask of what is held now, with bit 0 for left: left and right
        // together give 3. `button`, tested below, names the one button that changed, where 0 is
        // left.
        const bool leftHeld = (event->buttons & 1) != 0;
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
            // Only the left button starts a press, and a second down during a press is dropped, so
            // downs and ups stay paired.
            if (event->button != 0 || canvas.mouseHeld_)
                return EM_FALSE;
            canvas.mouseHeld_ = true;
            canvas.events_.push_back({WebPointerEvent::Kind::kDown, false, 0, x, y});
            return EM_TRUE;
        }
        // Hovering and releases of a press that began elsewhere produce no events.
        if (!canvas.mouseHeld_)
            return EM_FALSE;
        // A button let go outside the canvas shows as a move without it.
        if (type == EMSCRIPTEN_EVENT_MOUSEUP ? event->button == 0 : !leftHeld) {
            canvas.mouseHeld_ = false;
            canvas.events_.push_back({WebPointerEvent::Kind::kUp, false, 0, x, y});
            return EM_TRUE;
        }
        // Releasing another button while the left is held reaches this point too; it queues
        // nothing, and the press goes on.
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE)
            canvas.events_.push_back({WebPointerEvent::Kind::kMove, false, 0, x, y});
        return EM_TRUE;
    }

    static EM_BOOL ContextLost(int, const void*, void* data) {
        static_cast<WebCanvas*>(data)->lost_ = true;
        return EM_TRUE;  // asks the browser to restore it
    }

    static EM_BOOL ContextRestored(int, const void*, void* data) {
        auto& canvas = *static_cast<WebCanvas*>(data);
        canvas.lost_ = false;
        // Stays set until TakeRestored picks it up. GL objects made before the loss are gone, so
        // the restore has to be noticed even if it happens between two polls.
        canvas.restored_ = true;
        return EM_FALSE;
    }

    static EM_BOOL Visibility(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
        static_cast<WebCanvas*>(data)->hidden_ = event->hidden != 0;
        return EM_FALSE;
    }
};

WebCanvas::OpenResult WebCanvas::Open(const WebCanvasOptions& options) {
    OpenResult result;
    std::unique_ptr<WebCanvas> canvas(new WebCanvas());
    canvas->selector_ = options.selector;
    const char* target = canvas->selector_.c_str();
    double width = 0.0;
    double height = 0.0;
    // Doubles as the check that the selector matches an element, before a context is requested on
    // it.
    if (emscripten_get_element_css_size(target, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS) {
        result.error = fmt::format("canvas: the page has no element '{}'", options.selector);
        return result;
    }
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    // A software renderer (no GPU, a headless browser) is still a renderer.
    attributes.failIfMajorPerformanceCaveat = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(target, &attributes);
    if (context <= 0) {
        result.error = fmt::format(
            "canvas: this browser gives no WebGL 2 context (error {}); the game needs WebGL 2",
            static_cast<long>(context));
        return result;
    }
    canvas->context_ = context;
    emscripten_webgl_make_context_current(context);

    // The handlers keep this raw address. Moving the unique_ptr into the result hands over
    // ownership without moving the object, so the address holds until the destructor unregisters
    // it.
    WebCanvas* self = canvas.get();
    emscripten_set_touchstart_callback(target, self, EM_TRUE, &Callbacks::Touch);
    emscripten_set_touchmove_callback(target, self, EM_TRUE, &Callbacks::Touch);
    emscripten_set_touchend_callback(target, self, EM_TRUE, &Callbacks::Touch);
    emscripten_set_touchcancel_callback(target, self, EM_TRUE, &Callbacks::Touch);
    emscripten_set_mousedown_callback(target, self, EM_TRUE, &Callbacks::Mouse);
    emscripten_set_mousemove_callback(target, self, EM_TRUE, &Callbacks::Mouse);
    emscripten_set_mouseup_callback(target, self, EM_TRUE, &Callbacks::Mouse);
    emscripten_set_visibilitychange_callback(self, EM_FALSE, &Callbacks::Visibility);
    emscripten_set_webglcontextlost_callback(target, self, EM_FALSE, &Callbacks::ContextLost);
    emscripten_set_webglcontextrestored_callback(target, self, EM_FALSE,
                                                 &Callbacks::ContextRestored);
    // The callback reports changes only, so a page opened in a background tab needs its starting
    // state read here.
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
        canvas->hidden_ = visibility.hidden != 0;
    // Gives the drawing buffer its size before the caller gets the canvas.
    canvas->FollowSize();
    result.canvas = std::move(canvas);
    return result;
}

// Handlers are removed before the context is destroyed, because they point at this object and
// destroying a context may itself raise events. An Open that failed ends here too, hence the test
// for a context.
WebCanvas::~WebCanvas() {
    const char* target = selector_.c_str();
    emscripten_set_touchstart_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchmove_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchend_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchcancel_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextlost_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextrestored_callback(target, nullptr, EM_FALSE, nullptr);
    if (context_ > 0)
        emscripten_webgl_destroy_context(context_);
}

// Measures the element and resizes the drawing buffer to match; returns true only when the pixel
// size changed. An element of 360.5 x 640 CSS pixels at ratio 2 gets a buffer of 721 x 1280, while
// css_ holds the rounded 361 x 640.
bool WebCanvas::FollowSize() {
    double width = 0.0;
    double height = 0.0;
    emscripten_get_element_css_size(selector_.c_str(), &width, &height);
    const double ratio = emscripten_get_device_pixel_ratio();
    // At least 1, so a collapsed element neither yields an empty buffer nor makes PixelsPerCssX
    // and PixelsPerCssY divide by zero.
    cssWidth_ = std::max(width, 1.0);
    cssHeight_ = std::max(height, 1.0);
    css_ = {static_cast<int>(std::lround(cssWidth_)), static_cast<int>(std::lround(cssHeight_))};
    const WindowExtent pixels{
        std::max(1, static_cast<int>(std::lround(cssWidth_ * (ratio > 0.0 ? ratio : 1.0)))),
        std::max(1, static_cast<int>(std::lround(cssHeight_ * (ratio > 0.0 ? ratio : 1.0))))};
    // Setting a canvas's size clears it even when the values are the same, so an unchanged size
    // must not reach the call below.
    if (pixels.width == pixels_.width && pixels.height == pixels_.height)
        return false;
    pixels_ = pixels;
    emscripten_set_canvas_element_size(selector_.c_str(), pixels.width, pixels.height);
    return true;
}

float WebCanvas::PixelsPerCssX() const {
    return static_cast<float>(pixels_.width / cssWidth_);
}

float WebCanvas::PixelsPerCssY() const {
    return static_cast<float>(pixels_.height / cssHeight_);
}

// Reports a restore once, then resets. The context is made current before returning, so the caller
// can rebuild its GL objects straight away.
bool WebCanvas::TakeRestored() {
    if (!restored_)
        return false;
    restored_ = false;
    emscripten_webgl_make_context_current(context_);
    return true;
}

// Hands over the queue in order of arrival and leaves an empty one, so an event is delivered once.
std::vector<WebPointerEvent> WebCanvas::TakePointerEvents() {
    std::vector<WebPointerEvent> events;
    events.swap(events_);
    return events;
}

}  // namespace platform
