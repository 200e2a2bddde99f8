// The runner's frame on generated levels of 1,000, 5,000, 10,000 and 50,000 objects (made by
// bench/levels/generate_level.py at build time): the main scene with the level loaded, the run
// started, and a finger steering left and right, as in play. One iteration is one frame of
// 1/60 s; each repetition starts a new game and plays 30 seconds of the run.
//
//   cmake --build --preset ci --target runner_frame_bench
//   taskset -c 14 build/ci/bench/runner_frame_bench --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <string>

#include "app/runner/SteeredGame.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"

namespace {

constexpr int kFramesPerRepetition = 1800;

void BM_RunnerFrame(benchmark::State& state) {
    SteeredGame game(RUNNER_BENCH_ASSETS_DIR,
                     {"Levels/Generated" + std::to_string(state.range(0)) + ".json"});
    if (!game.Error().empty()) {
        state.SkipWithError(game.Error().c_str());
        return;
    }
    for (auto _ : state)
        game.Frame();
    state.counters["objects"] = static_cast<double>(game.GetEngine().GetScene().ObjectCount());
    state.counters["colliders"] = static_cast<double>(game.GetEngine().Physics().ColliderCount());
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
