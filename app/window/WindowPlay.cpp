#include "app/window/WindowPlay.h"

#include <SDL.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <variant>

#include "app/runner/PlaySession.h"
#include "app/runner/RunLimits.h"
#include "app/runner/RunRecorder.h"
#include "app/window/AdCard.h"
#include "app/window/ScreenshotPlan.h"
#include "app/window/WindowInput.h"
#include "platform/engine/Engine.h"
#include "platform/loop/DevControls.h"
#include "platform/loop/DeviceTimeOfDay.h"
#include "platform/render/DevOverlay.h"
#include "platform/render/GlWindow.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/store/SettingsFiles.h"

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr int kBrokenInput = 2;
// The bot plays with finger 0; a person's fingers beside it count from here.
constexpr int kFirstFingerBesideTheBot = 100;

// Where F12 puts its pictures.
fs::path ScreenshotFolder() {
    const fs::path store = platform::SettingsFiles::DefaultPath();
    return store.empty() ? fs::path("screenshots") : store.parent_path() / "screenshots";
}

std::string SaveShot(int width, int height, const fs::path& file) {
    std::error_code error;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), error);
    return platform::Screenshot::Save(width, height, file.string());
}

// The name of an F12 picture: the wall-clock time and the frame, so that two never collide.
fs::path KeyShotName(long frame) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return ScreenshotFolder() / fmt::format("runner-{}-frame{}.png", stamp, frame);
}

class WindowRun {
  public:
    WindowRun(PlaySession& session, platform::GlWindow& window, platform::SceneRenderer& renderer,
              ScreenshotPlan& shots, bool unpaced)
        : session_(session),
          window_(window),
          renderer_(renderer),
          shots_(shots),
          unpaced_(unpaced),
          overlay_(window.Window(), window.Context(),
                   window.IsGles() ? "#version 300 es" : "#version 330 core") {
        overlay_.SetRegistry(&session.GetEngine().Registry());
        if (session.Options().bot)
            input_.SetFirstFinger(kFirstFingerBesideTheBot);
        session.GetEngine().GetRuntime().SetProfiling(true);
    }

    int Run();

  private:
    void PollEvents();
    void OnKey(SDL_Keycode key);
    void UpdateSizes();
    void Draw();
    void DrawOverlay();

    PlaySession& session_;
    platform::GlWindow& window_;
    platform::SceneRenderer& renderer_;
    ScreenshotPlan& shots_;
    const bool unpaced_;
    platform::DevOverlay overlay_;
    platform::DevControls controls_;
    WindowInput input_;
    std::vector<RunScript::Step> pendingScreen_;
    platform::WindowExtent pixels_;
    bool quit_ = false;
    bool paused_ = false;
    bool keyShot_ = false;
    std::vector<platform::AdOnScreen> ads_;
};

void WindowRun::UpdateSizes() {
    const platform::WindowExtent pixels = window_.DrawableSize();
    const platform::WindowExtent points = window_.WindowSize();
    input_.SetSizes(pixels.width, pixels.height, points.width, points.height);
    if (pixels.width == pixels_.width && pixels.height == pixels_.height)
        return;
    pixels_ = pixels;
    pendingScreen_.clear();
    // A minimised window keeps the game's screen as it was.
    if (pixels.width < 1 || pixels.height < 1 ||
        (pixels.width == static_cast<int>(session_.ScreenWidth()) &&
         pixels.height == static_cast<int>(session_.ScreenHeight()))) {
        return;
    }
    // A new size reaches the game as a step of the next frame, so that a recording has it.
    pendingScreen_.push_back({RunScript::Step::Kind::Screen,
                              static_cast<float>(pixels.width),
                              static_cast<float>(pixels.height),
                              {}});
}

void WindowRun::OnKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            paused_ = !paused_;
            break;
        case SDLK_F12:
            keyShot_ = true;
            break;
        default:
            break;
    }
}

void WindowRun::PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // F3 and what the developer overlay is used with are its own.
        if (overlay_.HandleEvent(event))
            continue;
        if (event.type == SDL_QUIT) {
            quit_ = true;
        } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
            OnKey(event.key.keysym.sym);
        } else if (event.type == SDL_WINDOWEVENT &&
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            UpdateSizes();
        } else {
            input_.OnEvent(event);
        }
    }
}

void WindowRun::Draw() {
    if (pixels_.width < 1 || pixels_.height < 1)
        return;  // minimised
    renderer_.Draw(session_.GetEngine().GetScene(), pixels_.width, pixels_.height);
    const auto width = static_cast<float>(pixels_.width);
    const auto height = static_cast<float>(pixels_.height);
    platform::Immediate2D& draw = renderer_.Immediate();
    AdCard::Draw(ads_, draw, width, height);
    if (paused_) {
        draw.FillRect({0.0f, height * 0.44f, width, height * 0.12f}, {0.0f, 0.0f, 0.0f, 0.6f});
        draw.Text("Paused", width / 2.0f, height / 2.0f, height * 0.06f, {1.0f, 1.0f, 1.0f, 1.0f});
    }
    renderer_.FlushImmediate(pixels_.width, pixels_.height);
}

void WindowRun::DrawOverlay() {
    platform::Engine& engine = session_.GetEngine();
    overlay_.Draw(engine.GetScene(), engine.GetRuntime().LastProfile(), engine.Store(), controls_);
}

int WindowRun::Run() {
    UpdateSizes();
    const auto frameLength = std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(RunLimits::kFrameSeconds));
    SteadyClock::time_point deadline = SteadyClock::now();
    platform::LocalAdNetwork* network = session_.Ads();
    while (!quit_) {
        if (session_.Options().beforeWindowEvents)
            session_.Options().beforeWindowEvents(session_.FramesDone());
        PollEvents();
        if (quit_)
            break;
        bool stepped = false;
        if (!paused_ && !session_.WantsFrame())
            break;
        if (!paused_ && controls_.TakeFrame()) {
            std::vector<RunScript::Step> steps = pendingScreen_;
            pendingScreen_.clear();
            // A press on the card as it was drawn: the close button once its time is over.
            const WindowInput::Press cardPress = input_.TakeCardPress();
            if (cardPress.happened && AdCard::PressCloses(ads_, cardPress.x, cardPress.y,
                                                          static_cast<float>(pixels_.width),
                                                          static_cast<float>(pixels_.height))) {
                steps.push_back({RunScript::Step::Kind::CloseAd, 0.0f, 0.0f, {}});
            }
            for (RunScript::Step& step : input_.Take())
                steps.push_back(std::move(step));
            const PlaySession::FrameResult result = session_.Frame(steps);
            if (result == PlaySession::FrameResult::kTraceFailed)
                return session_.FailedStatus();
            if (result == PlaySession::FrameResult::kStop)
                break;
            stepped = true;
        }
        // What is drawn now decides where the next presses go.
        ads_ = network != nullptr ? network->AdsOnScreen() : std::vector<platform::AdOnScreen>{};
        input_.SetPressesGoToCard(!ads_.empty());
        Draw();
        // A minimised window takes its due pictures once it shows again.
        const bool drawn = pixels_.width >= 1 && pixels_.height >= 1;
        if (stepped && drawn) {
            for (const std::string& file : shots_.TakeDue(session_.FramesDone())) {
                if (const std::string problem = SaveShot(pixels_.width, pixels_.height, file);
                    !problem.empty()) {
                    std::fprintf(stderr, "--screenshot: %s\n", problem.c_str());
                    return kBrokenInput;
                }
            }
        }
        if (keyShot_ && drawn) {
            keyShot_ = false;
            const fs::path file = KeyShotName(session_.FramesDone());
            // Told on the console, not in the trace: the picture is no part of the game, and a
            // recording replays to the same trace without it.
            if (const std::string problem = SaveShot(pixels_.width, pixels_.height, file);
                !problem.empty()) {
                std::fprintf(stderr, "screenshot: %s\n", problem.c_str());
            } else {
                std::fprintf(stderr, "screenshot saved to %s\n", file.string().c_str());
            }
        }
        // Pictures are of the game, so the overlay comes after them.
        DrawOverlay();
        window_.Swap();
        if (!unpaced_) {
            // Vsync may already have waited; the sleep holds 60 frames a second on faster
            // displays, and a late frame moves the schedule instead of rushing to catch up.
            deadline += frameLength;
            const SteadyClock::time_point now = SteadyClock::now();
            if (deadline > now) {
                std::this_thread::sleep_until(deadline);
            } else {
                deadline = now;
            }
        }
    }
    for (const ScreenshotPlan::Shot& shot : shots_.Missed()) {
        std::fprintf(stderr, "--screenshot: the run ended before frame %ld; %s was not taken\n",
                     shot.frame, shot.file.c_str());
    }
    return session_.Finish();
}

}  // namespace

int RunWindowPlay(PlayOptions options) {
    auto plan = ScreenshotPlan::Parse(options.screenshots, RunLimits::kFrameSeconds);
    if (auto* problem = std::get_if<std::string>(&plan)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return kBrokenInput;
    }
    ScreenshotPlan& shots = std::get<ScreenshotPlan>(plan);
    // The device's culture and clock, unless the command line (or a script) names others.
    if (!options.localeGiven)
        options.locale = "";
    if (!options.timeOfDayGiven)
        options.timeOfDay = RunRecorder::ClockText(platform::DeviceTimeOfDay().SecondsOfDay());

    platform::GlWindowOptions windowOptions;
    windowOptions.title = "Runner";
    auto opened = platform::GlWindow::Open(windowOptions);
    if (!opened.window) {
        std::fprintf(stderr, "no display for the window: %s\n", opened.error.c_str());
        return kNoDisplay;
    }
    platform::GlWindow& window = *opened.window;
    // SDL falls back to drivers that show nothing; only an explicit SDL_VIDEODRIVER asks for one.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string driverName = driver != nullptr ? driver : "";
    if (std::getenv("SDL_VIDEODRIVER") == nullptr &&
        (driverName == "offscreen" || driverName == "dummy")) {
        std::fprintf(stderr,
                     "no display for the window: SDL found none but its %s driver (set "
                     "SDL_VIDEODRIVER=%s to play without one)\n",
                     driverName.c_str(), driverName.c_str());
        return kNoDisplay;
    }
    platform::SceneRendererOptions renderOptions;
    renderOptions.gles = window.IsGles();
    renderOptions.assetsRoot = options.assets;
    auto created = platform::SceneRenderer::Create(renderOptions);
    if (!created.renderer) {
        std::fprintf(stderr, "the renderer could not start: %s\n", created.error.c_str());
        return kNoDisplay;
    }

    PlaySession::Environment environment;
    const platform::WindowExtent pixels = window.DrawableSize();
    environment.screenWidth = static_cast<float>(std::max(1, pixels.width));
    environment.screenHeight = static_cast<float>(std::max(1, pixels.height));
    environment.userClosesAds = true;
    PlaySession session(options, environment);
    if (const int status = session.Start(); status != 0)
        return status;
    WindowRun run(session, window, *created.renderer, shots, options.unpaced);
    return run.Run();
}
