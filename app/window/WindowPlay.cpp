/*
 * Plays a session in a window, one game frame per drawn frame. RunWindowPlay checks the screenshot
 * plan, fills in the device's defaults, opens the window and renderer, starts the session and
 * hands them all to WindowRun. Its loop then polls events, plays a frame unless paused, draws,
 * takes pictures, draws the overlay, swaps and sleeps, in that order. Events change only flags,
 * sizes and waiting input, which later steps of the same pass pick up. Most ways out of the loop
 * lead to the missed-picture report and the session's Finish, whose result is the exit status.
 */
#include "app/window/WindowPlay.h"

#include <SDL.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <variant>

#include "app/runner/PlaySession.h"
#include "app/runner/RunLimits.h"
#include "app/runner/RunRecorder.h"
#include "app/window/FramePacer.h"
#include "app/window/ScreenshotPlan.h"
#include "app/window/WindowFrame.h"
#include "platform/engine/Engine.h"
#include "platform/loop/DevControls.h"
#include "platform/loop/DeviceTimeOfDay.h"
#include "platform/render/DevOverlay.h"
#include "platform/render/GlWindow.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/store/SettingsFiles.h"

namespace {

namespace fs = std::filesystem;

// The status for a screenshot plan that can't be parsed and for a planned picture that can't be
// saved; a failed F12 picture doesn't end the run.
constexpr int kBrokenInput = 2;

// Where F12 puts its pictures.
fs::path ScreenshotFolder() {
    // The pictures go beside the settings file, so its own name is dropped; with no known path the
    // folder is relative to the current one.
    const fs::path store = platform::SettingsFiles::DefaultPath();
    return store.empty() ? fs::path("screenshots") : store.parent_path() / "screenshots";
}

// Returns an empty string on success, else the problem's text. The size is in drawable pixels, not
// window points.
std::string SaveShot(int width, int height, const fs::path& file) {
    std::error_code error;
    // A bare file name has no parent to create. The error code keeps create_directories from
    // throwing, and Save still runs after a failure there.
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), error);
    return platform::Screenshot::Save(width, height, file.string());
}

// The name of an F12 picture: the wall-clock time and the frame, so that two never collide.
fs::path KeyShotName(long frame) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 15 characters and its terminator: 8 for the date, a dash and 6 for the time.
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return ScreenshotFolder() / fmt::format("runner-{}-frame{}.png", stamp, frame);
}

// Keeps references to the session, window and plan, so they must outlive it. frame_ and overlay_
// are built from the constructor's arguments and live as long as the run.
class WindowRun {
  public:
    WindowRun(PlaySession& session, platform::GlWindow& window, platform::SceneRenderer& renderer,
              ScreenshotPlan& shots, bool unpaced)
        : session_(session),
          window_(window),
          shots_(shots),
          unpaced_(unpaced),
          frame_(session, renderer),
          overlay_(window.Window(), window.Context(),
                   window.IsGles() ? "#version 300 es" : "#version 330 core") {
        // The overlay shows the runtime's last profile, so profiling is on for the whole run, even
        // while the overlay is hidden.
        overlay_.SetRegistry(&session.GetEngine().Registry());
        session.GetEngine().GetRuntime().SetProfiling(true);
    }

    int Run();

  private:
    void PollEvents();
    void OnKey(SDL_Keycode key);
    void UpdateSizes() { frame_.SetSizes(window_.DrawableSize(), window_.WindowSize()); }
    void DrawOverlay();

    PlaySession& session_;
    platform::GlWindow& window_;
    ScreenshotPlan& shots_;
    const bool unpaced_;
    WindowFrame frame_;
    platform::DevOverlay overlay_;
    platform::DevControls controls_;
    bool quit_ = false;
    // Stays set until a frame can be drawn, so F12 in a minimised window is answered later, and
    // several presses before then give one picture.
    bool keyShot_ = false;
};

void WindowRun::OnKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            frame_.SetPaused(!frame_.Paused());
            break;
        case SDLK_F12:
            keyShot_ = true;
            break;
        default:
            break;
    }
}

// Empties SDL's queue. The overlay has first refusal, so a key or press it uses reaches neither
// the pause switch nor the game.
void WindowRun::PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // F3 and what the developer overlay is used with are its own.
        if (overlay_.HandleEvent(event))
            continue;
        if (event.type == SDL_QUIT) {
            quit_ = true;
        } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
            // Repeats are left out, or a held Escape would flip the pause over and over.
            OnKey(event.key.keysym.sym);
        } else if (event.type == SDL_WINDOWEVENT &&
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            UpdateSizes();
        } else {
            frame_.Input().OnEvent(event);
        }
    }
}

void WindowRun::DrawOverlay() {
    platform::Engine& engine = session_.GetEngine();
    overlay_.Draw(engine.GetScene(), engine.GetRuntime().LastProfile(), engine.Store(), controls_);
}

int WindowRun::Run() {
    // No resize event need come before the first frame, so the sizes are set once by hand.
    UpdateSizes();
    FramePacer pacer(RunLimits::kFrameSeconds);
    while (!quit_) {
        // Called ahead of the poll, so an SDL event the hook pushes is handled in this same pass.
        if (session_.Options().beforeWindowEvents)
            session_.Options().beforeWindowEvents(session_.FramesDone());
        PollEvents();
        if (quit_)
            break;
        bool stepped = false;
        // Asked only while playing: a paused run stays open even when the session wants no more
        // frames.
        if (!frame_.Paused() && !session_.WantsFrame())
            break;
        // The pause is tested first, so TakeFrame isn't called during it. When either says no, the
        // pass still draws, and the window keeps answering.
        if (!frame_.Paused() && controls_.TakeFrame()) {
            const PlaySession::FrameResult result = frame_.Play();
            // A failed trace leaves at once with its own status, past the missed-picture report
            // and Finish.
            if (result == PlaySession::FrameResult::kTraceFailed)
                return session_.FailedStatus();
            if (result == PlaySession::FrameResult::kStop)
                break;
            stepped = true;
        }
        frame_.Draw();
        const platform::WindowExtent pixels = frame_.Pixels();
        // A minimised window takes its due pictures once it shows again.
        const bool drawn = frame_.Drawable();
        // Planned pictures belong to game frames, so a pass that only redraws the same frame takes
        // none.
        if (stepped && drawn) {
            for (const std::string& file : shots_.TakeDue(session_.FramesDone())) {
                if (const std::string problem = SaveShot(pixels.width, pixels.height, file);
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
            if (const std::string problem = SaveShot(pixels.width, pixels.height, file);
                !problem.empty()) {
                std::fprintf(stderr, "screenshot: %s\n", problem.c_str());
            } else {
                std::fprintf(stderr, "screenshot saved to %s\n", file.string().c_str());
            }
        }
        // Pictures are of the game, so the overlay comes after them.
        DrawOverlay();
        // Pictures and overlay come before the swap, since the back buffer's content is undefined
        // after it.
        window_.Swap();
        if (!unpaced_) {
            // Vsync may already have waited; the sleep holds 60 frames a second on faster
            // displays.
            pacer.Played(FramePacer::Clock::now());
            // Returns at once when the deadline has passed, so a slow frame adds no further wait.
            std::this_thread::sleep_until(pacer.Deadline());
        }
    }
    for (const ScreenshotPlan::Shot& shot : shots_.Missed()) {
        std::fprintf(stderr, "--screenshot: the run ended before frame %ld; %s was not taken\n",
                     shot.frame, shot.file.c_str());
    }
    return session_.Finish();
}

}  // namespace

// The steps go from cheap to costly, and each failure prints its reason and returns before the
// next begins. The session starts only once there is something to draw with.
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
    // Fixed here as text, before the session is made, so the session gets the device's time the
    // same way as one given by option.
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
    // SDL returns null when no video driver is set up, and a std::string can't be built from null.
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
    // Declared after `opened`, so it's destroyed first, while the window still exists.
    auto created = platform::SceneRenderer::Create(renderOptions);
    if (!created.renderer) {
        std::fprintf(stderr, "the renderer could not start: %s\n", created.error.c_str());
        return kNoDisplay;
    }

    PlaySession::Environment environment;
    const platform::WindowExtent pixels = window.DrawableSize();
    // A drawable can be 0 pixels wide or high, so the session's screen is kept to at least 1 by 1.
    environment.screenWidth = static_cast<float>(std::max(1, pixels.width));
    environment.screenHeight = static_cast<float>(std::max(1, pixels.height));
    environment.userClosesAds = true;
    PlaySession session(options, environment);
    if (const int status = session.Start(); status != 0)
        return status;
    // Built only after Start succeeds, as its constructor already reaches into the session's
    // engine.
    WindowRun run(session, window, *created.renderer, shots, options.unpaced);
    return run.Run();
}
