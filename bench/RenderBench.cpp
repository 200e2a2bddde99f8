// Drawing the largest real level (by file size, in assets/Levels) at 540 x 960 in a hidden
// window: the main scene with the level loaded and the run started, the game stepped one frame
// of 1/60 s before each drawn frame (untimed).
//
//   BM_RenderDrawCpu    the CPU time of SceneRenderer::Draw, GL work finished before each one
//   BM_RenderDrawFinish Draw plus glFinish: whole frames per second of the GL driver
//
// Counters: draw calls, instances, culled meshes, labels and UI elements per frame.
// Without a display, SDL_VIDEODRIVER=offscreen is used (Mesa's software OpenGL).
//
//   cmake --build --preset ci --target render_bench
//   build/ci/bench/render_bench --benchmark_repetitions=5

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/runner/SteeredGame.h"
#include "platform/render/GlWindow.h"
#include "platform/render/SceneRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Camera.h"
#include "platform/ui/MeshRenderer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr int kFrames = 600;

std::string LargestLevel() {
    std::string best;
    std::uintmax_t bestSize = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(RUNNER_ASSETS_DIR) / "Levels")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json" || name.rfind("Generated", 0) == 0)
            continue;
        if (entry.file_size() > bestSize) {
            bestSize = entry.file_size();
            best = "Levels/" + name;
        }
    }
    return best;
}

// The window, the renderer and the game, made once for every benchmark.
class DrawnGame {
  public:
    DrawnGame() {
        platform::GlWindowOptions windowOptions;
        windowOptions.width = kWidth;
        windowOptions.height = kHeight;
        windowOptions.hidden = true;
        windowOptions.vsync = false;
        windowOptions.highDpi = false;
        auto opened = platform::GlWindow::Open(windowOptions);
        if (!opened.window) {
            error_ = opened.error;
            return;
        }
        window_ = std::move(opened.window);
        platform::SceneRendererOptions rendererOptions;
        rendererOptions.gles = window_->IsGles();
        rendererOptions.assetsRoot = RUNNER_ASSETS_DIR;
        auto created = platform::SceneRenderer::Create(rendererOptions);
        if (!created.renderer) {
            error_ = created.error;
            return;
        }
        renderer_ = std::move(created.renderer);

        level_ = LargestLevel();
        game_.emplace(RUNNER_ASSETS_DIR, std::vector<std::string>{level_});
        if (!game_->Error().empty()) {
            error_ = game_->Error();
            return;
        }
        for (int i = 0; i < 30; ++i)
            game_->Frame();
    }

    const std::string& Error() const { return error_; }
    const std::string& Level() const { return level_; }

    void StepGame() {
        game_->Frame();
        if (platform::Camera* camera = platform::Camera::Main(game_->GetEngine().GetScene()))
            camera->SetScreenSize(kWidth, kHeight);
    }
    platform::RenderStats Draw() {
        return renderer_->Draw(game_->GetEngine().GetScene(), kWidth, kHeight);
    }

  private:
    // The window (and its GL context) outlives the renderer, which outlives nothing else.
    std::unique_ptr<platform::GlWindow> window_;
    std::unique_ptr<platform::SceneRenderer> renderer_;
    std::optional<SteeredGame> game_;
    std::string level_;
    std::string error_;
};

DrawnGame& Game() {
    static DrawnGame game;
    return game;
}

void Report(benchmark::State& state, const platform::RenderStats& last, double cpuMicroseconds,
            double glMicroseconds, double frames) {
    state.counters["draw_calls"] = last.drawCalls;
    state.counters["instances"] = last.instances;
    state.counters["culled"] = last.culled;
    state.counters["labels"] = last.labels;
    state.counters["ui"] = last.uiElements;
    state.counters["draw_cpu_us"] = frames > 0 ? cpuMicroseconds / frames : 0.0;
    // The scene walk and batching alone, without the GL driver's part.
    state.counters["walk_us"] = frames > 0 ? (cpuMicroseconds - glMicroseconds) / frames : 0.0;
    state.SetLabel(Game().Level());
}

void BM_RenderDrawCpu(benchmark::State& state) {
    DrawnGame& game = Game();
    if (!game.Error().empty()) {
        state.SkipWithError(game.Error().c_str());
        return;
    }
    platform::RenderStats last;
    double cpu = 0.0, gl = 0.0, frames = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        game.StepGame();
        glFinish();
        state.ResumeTiming();
        last = game.Draw();
        cpu += static_cast<double>(last.cpuMicroseconds);
        gl += static_cast<double>(last.glMicroseconds);
        ++frames;
    }
    glFinish();
    Report(state, last, cpu, gl, frames);
}
BENCHMARK(BM_RenderDrawCpu)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_RenderDrawFinish(benchmark::State& state) {
    DrawnGame& game = Game();
    if (!game.Error().empty()) {
        state.SkipWithError(game.Error().c_str());
        return;
    }
    platform::RenderStats last;
    double cpu = 0.0, gl = 0.0, frames = 0.0;
    std::chrono::steady_clock::duration drawing{};
    for (auto _ : state) {
        state.PauseTiming();
        game.StepGame();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        last = game.Draw();
        glFinish();
        drawing += std::chrono::steady_clock::now() - start;
        cpu += static_cast<double>(last.cpuMicroseconds);
        gl += static_cast<double>(last.glMicroseconds);
        ++frames;
    }
    Report(state, last, cpu, gl, frames);
    // Whole frames the driver finishes per second of wall time (the game's steps left out).
    const double seconds = std::chrono::duration<double>(drawing).count();
    state.counters["fps"] = seconds > 0.0 ? frames / seconds : 0.0;
}
BENCHMARK(BM_RenderDrawFinish)
    ->Iterations(kFrames / 2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// N small boxes in view of a camera, drawn and finished: how the cost grows with the objects
// on screen while the draw calls stay the same.
void BM_RenderBoxes(benchmark::State& state) {
    DrawnGame& game = Game();  // for its window and GL context
    if (!game.Error().empty()) {
        state.SkipWithError(game.Error().c_str());
        return;
    }
    platform::Scene scene;
    platform::GameObject& eye = scene.CreateObject("Camera");
    eye.GetTransform().SetPosition({0.0f, 0.0f, -12.0f});
    eye.AddComponent<platform::Camera>().isMain = true;
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        platform::GameObject& box = scene.CreateObject("Box");
        box.GetTransform().SetPosition({static_cast<float>(i % 20) * 0.5f - 5.0f,
                                        static_cast<float>(i / 20 % 20) * 0.5f - 5.0f,
                                        static_cast<float>(i / 400)});
        box.GetTransform().SetLocalScale(platform::Vec3::Uniform(0.3f));
        box.AddComponent<platform::MeshRenderer>().color = platform::Color::Red();
    }
    auto created = platform::SceneRenderer::Create({});
    platform::RenderStats last;
    double cpu = 0.0, gl = 0.0, frames = 0.0;
    for (auto _ : state) {
        last = created.renderer->Draw(scene, kWidth, kHeight);
        glFinish();
        cpu += static_cast<double>(last.cpuMicroseconds);
        gl += static_cast<double>(last.glMicroseconds);
        ++frames;
    }
    state.counters["draw_calls"] = last.drawCalls;
    state.counters["instances"] = last.instances;
    state.counters["draw_cpu_us"] = cpu / frames;
    state.counters["walk_us"] = (cpu - gl) / frames;
    scene.Clear();
}
BENCHMARK(BM_RenderBoxes)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // No display: draw through Mesa's EGL without one.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
