// The game's page: the same run as `runner play --window` (PlaySession, WindowFrame), on the
// page's canvas. The browser calls the loop once per animation frame; main returns at once and
// the run goes on from those calls.
//
// The page may pass a few of `runner play`'s options (PageOptions.h).
#include <emscripten/emscripten.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/PlaySession.h"
#include "app/runner/RunLimits.h"
#include "app/web/PageOptions.h"
#include "app/web/WebPaths.h"
#include "app/web/WebTestApi.h"
#include "app/window/FramePacer.h"
#include "app/window/WindowFrame.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/WebCanvas.h"

// The page's hooks (web/shell.html), each optional.
EM_JS(void, PageProblem, (const char* text), {
    if (Module.runnerProblem)
        Module.runnerProblem(UTF8ToString(text));
});
EM_JS(void, PageFirstFrame, (), {
    if (Module.runnerFirstFrame)
        Module.runnerFirstFrame();
});
EM_JS(void, PageEnded, (int status), {
    if (Module.runnerEnded)
        Module.runnerEnded(status);
});

namespace {

// Tells the page (web/shell.html) in one line why the game does not run.
void ShowProblem(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    PageProblem(text.c_str());
}

class WebRun {
  public:
    WebRun(std::unique_ptr<platform::WebCanvas> canvas,
           platform::SceneRendererOptions renderOptions,
           std::unique_ptr<platform::SceneRenderer> renderer, std::unique_ptr<PlaySession> session)
        : canvas_(std::move(canvas)),
          renderOptions_(std::move(renderOptions)),
          renderer_(std::move(renderer)),
          session_(std::move(session)),
          frame_(*session_, *renderer_),
          pacer_(RunLimits::kFrameSeconds) {
        SetWebTestTarget(session_.get(), &frame_, canvas_.get());
    }

    static void Tick(void* run) { static_cast<WebRun*>(run)->Tick(); }

  private:
    void Tick();
    void TakePointerEvents();
    void End(int status);

    std::unique_ptr<platform::WebCanvas> canvas_;
    const platform::SceneRendererOptions renderOptions_;
    std::unique_ptr<platform::SceneRenderer> renderer_;
    std::unique_ptr<PlaySession> session_;
    WindowFrame frame_;
    FramePacer pacer_;
    bool drawnOnce_ = false;
};

void WebRun::TakePointerEvents() {
    const platform::WindowExtent pixels = canvas_->DrawableSize();
    const float toPixelsX = canvas_->PixelsPerCssX();
    const float toPixelsY = canvas_->PixelsPerCssY();
    WindowInput& input = frame_.Input();
    for (const platform::WebPointerEvent& event : canvas_->TakePointerEvents()) {
        const float x = event.x * toPixelsX;
        const float y = event.y * toPixelsY;
        using Kind = platform::WebPointerEvent::Kind;
        if (event.touch) {
            const float normalX = x / static_cast<float>(pixels.width);
            const float normalY = y / static_cast<float>(pixels.height);
            if (event.kind == Kind::kDown)
                input.TouchDown(event.touchId, normalX, normalY);
            else if (event.kind == Kind::kMove)
                input.TouchMove(event.touchId, normalX, normalY);
            else
                input.TouchUp(event.touchId, normalX, normalY);
        } else if (event.kind == Kind::kDown) {
            input.MouseDown(x, y);
        } else if (event.kind == Kind::kMove) {
            input.MouseMove(x, y);
        } else {
            input.MouseUp(x, y);
        }
    }
}

void WebRun::Tick() {
    const FramePacer::Clock::time_point now = FramePacer::Clock::now();
    // A display faster than 60 Hz calls more often than the game plays.
    if (!pacer_.Due(now))
        return;
    if (canvas_->TakeRestored()) {
        // Whatever the renderer made (buffers, shaders, textures) went with the old context.
        auto created = platform::SceneRenderer::Create(renderOptions_);
        if (!created.renderer) {
            ShowProblem("the renderer could not start again: " + created.error);
            return End(session_->Finish());
        }
        renderer_ = std::move(created.renderer);
        frame_.SetRenderer(*renderer_);
    }
    canvas_->FollowSize();
    // Mouse positions are handed over in pixels already.
    frame_.SetSizes(canvas_->DrawableSize(), canvas_->DrawableSize());
    TakePointerEvents();
    // Nothing can be drawn without a context, so the game waits for it as for a hidden page.
    frame_.SetPaused(canvas_->Hidden() || canvas_->ContextLost());
    if (!frame_.Paused()) {
        if (!session_->WantsFrame())
            return End(session_->Finish());
        const PlaySession::FrameResult result = frame_.Play();
        if (result == PlaySession::FrameResult::kTraceFailed)
            return End(session_->FailedStatus());
        if (result == PlaySession::FrameResult::kStop)
            return End(session_->Finish());
    }
    if (!canvas_->ContextLost())
        frame_.Draw();
    pacer_.Played(now);
    if (!drawnOnce_) {
        drawnOnce_ = true;
        SetWebTestFirstFrameDrawn();
        PageFirstFrame();
    }
}

void WebRun::End(int status) {
    emscripten_cancel_main_loop();
    SetWebTestTarget(nullptr, nullptr, nullptr);
    PageEnded(status);
}

}  // namespace

int main(int argc, char** argv) {
    PlayOptions options;
    const std::vector<std::string> passed(argv + std::min(argc, 1), argv + argc);
    if (const std::string problem =
            ReadPageOptions(passed, {kWebAssetsFolder, kWebStoreFile, kWebTraceFile}, options);
        !problem.empty()) {
        ShowProblem(problem);
        return 2;
    }

    auto opened = platform::WebCanvas::Open({});
    if (!opened.canvas) {
        ShowProblem(opened.error);
        return 4;
    }
    platform::SceneRendererOptions renderOptions;
    renderOptions.gles = true;
    renderOptions.assetsRoot = options.assets;
    renderOptions.fontPath = kWebFontFile;
    auto created = platform::SceneRenderer::Create(renderOptions);
    if (!created.renderer) {
        ShowProblem("the renderer could not start: " + created.error);
        return 4;
    }

    PlaySession::Environment environment;
    const platform::WindowExtent pixels = opened.canvas->DrawableSize();
    environment.screenWidth = static_cast<float>(pixels.width);
    environment.screenHeight = static_cast<float>(pixels.height);
    environment.userClosesAds = true;
    auto session = std::make_unique<PlaySession>(options, environment);
    if (const int status = session->Start(); status != 0) {
        ShowProblem(
            fmt::format("the game could not start (status {}); the console says why", status));
        return status;
    }
    // Lives as long as the page: the browser's calls use it after main has returned.
    auto* run = new WebRun(std::move(opened.canvas), renderOptions, std::move(created.renderer),
                           std::move(session));
    emscripten_set_main_loop_arg(&WebRun::Tick, run, 0, false);
    return 0;
}
