#include "app/web/WebTestApi.h"

#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "app/runner/PlaySession.h"
#include "app/web/UiObjectRect.h"
#include "app/web/WebPaths.h"
#include "app/window/WindowFrame.h"
#include "flow/SavedKeys.h"
#include "platform/engine/Engine.h"
#include "platform/render/WebCanvas.h"
#include "platform/store/SettingsStore.h"

namespace {

struct Target {
    PlaySession* session = nullptr;
    WindowFrame* frame = nullptr;
    platform::WebCanvas* canvas = nullptr;
    bool firstFrameDrawn = false;
};
Target target;
// The answers are JSON texts handed to JavaScript, valid until the next call.
std::string answer;

}  // namespace

void SetWebTestTarget(PlaySession* session, WindowFrame* frame, platform::WebCanvas* canvas) {
    target.session = session;
    target.frame = frame;
    target.canvas = canvas;
}

void SetWebTestFirstFrameDrawn() {
    target.firstFrameDrawn = true;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* runner_test_trace_file() {
    return kWebTraceFile;
}

// {"running", "frame", "gameSeconds", "paused", "hidden", "storedLevel", "firstFrameDrawn",
//  "pixelWidth", "pixelHeight", "cssWidth", "cssHeight"}.
EMSCRIPTEN_KEEPALIVE const char* runner_test_state() {
    nlohmann::ordered_json state = {{"running", target.session != nullptr},
                                    {"firstFrameDrawn", target.firstFrameDrawn}};
    if (target.session != nullptr) {
        PlaySession& session = *target.session;
        state["frame"] = session.FramesDone();
        state["gameSeconds"] = session.GameSeconds();
        state["paused"] = target.frame->Paused();
        state["hidden"] = target.canvas->Hidden();
        state["storedLevel"] = session.GetEngine().Store().GetInt(
            SavedKeys::CurrentLevel.name, SavedKeys::CurrentLevel.defaultValue);
        const platform::WindowExtent pixels = target.canvas->DrawableSize();
        const platform::WindowExtent css = target.canvas->CssSize();
        state["pixelWidth"] = pixels.width;
        state["pixelHeight"] = pixels.height;
        state["cssWidth"] = css.width;
        state["cssHeight"] = css.height;
    }
    answer = state.dump();
    return answer.c_str();
}

// The rect of the first object of that name (in tree order; a path "A/B" names one exactly) as
// drawn, {"x", "y", "width", "height"} in the page's CSS pixels, or null when it is not drawn.
EMSCRIPTEN_KEEPALIVE const char* runner_test_ui_rect(const char* name) {
    answer = "null";
    if (target.session == nullptr || name == nullptr)
        return answer.c_str();
    // Placed as the renderer places it, on the drawable (device pixels).
    const platform::WindowExtent pixels = target.frame->Pixels();
    const std::optional<platform::ScreenRect> rect =
        UiObjectRect(target.session->GetEngine().GetScene(), name, static_cast<float>(pixels.width),
                     static_cast<float>(pixels.height));
    if (!rect)
        return answer.c_str();
    const float perCssX = target.canvas->PixelsPerCssX();
    const float perCssY = target.canvas->PixelsPerCssY();
    answer = nlohmann::json({{"x", rect->x / perCssX},
                             {"y", rect->y / perCssY},
                             {"width", rect->width / perCssX},
                             {"height", rect->height / perCssY}})
                 .dump();
    return answer.c_str();
}

}  // extern "C"
