// Scripted 60-second runs of the main scene, headless, through `runner play`: game seconds
// simulated per wall second on the long test level and on each of the game's levels
// (assets/Levels), and the process's peak memory.
//
//   cmake --build --preset ci --target runner_bench
//   build/ci/bench/runner_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/runner/PlayCommand.h"

namespace {

constexpr double kGameSeconds = 60.0;

void ScriptedRun(benchmark::State& state, const std::string& assets, const std::string& level) {
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / "runner-bench-script.json";
    std::ofstream(script) << R"({"actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
        {"at": 2.0, "drag": [-150, 0], "over": 0.5, "x": 540, "y": 1500},
        {"at": 6.0, "drag": [300, 0], "over": 1.0, "x": 540, "y": 1500},
        {"at": 12.0, "drag": [-150, 0], "over": 0.5, "x": 540, "y": 1500}]})";
    PlayOptions options;
    options.assets = assets;
    options.store = ":memory:";
    options.script = script.string();
    options.seconds = kGameSeconds;
    options.levels = {level};
    for (auto _ : state) {
        if (RunPlay(options) != 0)
            state.SkipWithError("the run failed");
    }
    state.counters["game_seconds_per_wall_second"] =
        benchmark::Counter(kGameSeconds, benchmark::Counter::kIsIterationInvariantRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_memory_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::filesystem::remove(script);
}

void BM_ScriptedRun60Seconds(benchmark::State& state) {
    // The game's assets and the test levels.
    ScriptedRun(state, RUNNER_TEST_ASSETS_DIR, "Levels/Long.json");
}
BENCHMARK(BM_ScriptedRun60Seconds)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One benchmark per level of the game, named after its file.
void RegisterRealLevels() {
    std::vector<std::string> levels;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(RUNNER_ASSETS_DIR) / "Levels", ignored)) {
        if (entry.path().extension() == ".json")
            levels.push_back(entry.path().filename().string());
    }
    std::sort(levels.begin(), levels.end());
    for (const std::string& level : levels) {
        benchmark::RegisterBenchmark(("BM_RealLevelRun60Seconds/" + level).c_str(),
                                     [level](benchmark::State& state) {
                                         ScriptedRun(state, RUNNER_ASSETS_DIR, "Levels/" + level);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterRealLevels();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
