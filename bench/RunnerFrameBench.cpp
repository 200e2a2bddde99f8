// The runner's frame on generated levels of 1,000, 5,000, 10,000 and 50,000 objects (made by
// bench/levels/generate_level.py at build time): the main scene with the level loaded, the run
// started, and a finger steering left and right, as in play. One iteration is one frame of
// 1/60 s; each repetition starts a new game and plays 30 seconds of the run.
//
//   cmake --build --preset ci --target runner_frame_bench
//   taskset -c 14 build/ci/bench/runner_frame_bench --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <string>

#include "flow/LevelListOverride.h"
#include "flow/RegisterGameComponents.h"
#include "platform/assets/AssetLoader.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kFramesPerRepetition = 1800;
// The finger moves this far each frame, and turns back every kSwingFrames.
constexpr float kSwingPixelsPerFrame = 6.0f;
constexpr int kSwingFrames = 45;

class RunningGame {
  public:
    explicit RunningGame(const std::string& level) : engine_(Options()) {
        RegisterGameComponents(engine_.Registry());
        levels_.levelPaths = {level};
        engine_.GetScene().Services().Provide(&levels_);
        const platform::AssetResult scene = engine_.Assets().LoadBlocking("Scenes/Main.json");
        if (!scene) {
            error_ = scene.ErrorText();
            return;
        }
        engine_.GetScene().Instantiate(*scene.prefab);
        engine_.StepFrame();  // the level refresh and the static colliders joining
        platform::ScriptedInput& input = engine_.Script();
        input.SetJoystick(0.0f, 1.0f);
        engine_.StepFrame();
        input.SetJoystick(0.0f, 0.0f);
        input.Down(540.0f, 1500.0f);
        engine_.StepFrame();
        if (PlayerController::Instance() == nullptr || PlayerController::Instance()->IsTutorial)
            error_ = "the run did not start";
    }

    const std::string& Error() const { return error_; }

    void Frame() {
        const float direction = (frame_ / kSwingFrames) % 2 == 0 ? 1.0f : -1.0f;
        engine_.Script().Move(direction * kSwingPixelsPerFrame, 0.0f);
        engine_.StepFrame();
        ++frame_;
    }

    std::size_t Objects() { return engine_.GetScene().ObjectCount(); }
    std::size_t Colliders() { return engine_.Physics().ColliderCount(); }

  private:
    static platform::EngineOptions Options() {
        platform::EngineOptions options;
        options.runtime.headlessFrameSeconds = kFrameSeconds;
        options.assetsFolder = RUNNER_BENCH_ASSETS_DIR;
        options.storePath = ":memory:";
        return options;
    }

    platform::Engine engine_;
    LevelListOverride levels_;
    std::string error_;
    int frame_ = 0;
};

void BM_RunnerFrame(benchmark::State& state) {
    RunningGame game("Levels/Generated" + std::to_string(state.range(0)) + ".json");
    if (!game.Error().empty()) {
        state.SkipWithError(game.Error().c_str());
        return;
    }
    for (auto _ : state)
        game.Frame();
    state.counters["objects"] = static_cast<double>(game.Objects());
    state.counters["colliders"] = static_cast<double>(game.Colliders());
    if (PlayerController::Instance()->isFalling)
        state.SkipWithError("the character left the track");
}
BENCHMARK(BM_RunnerFrame)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(kFramesPerRepetition)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
