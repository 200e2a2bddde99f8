// A 60-second scripted run of the main scene on the long test level, headless: game seconds
// simulated per wall second, and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "app/runner/PlayCommand.h"

namespace {

constexpr double kGameSeconds = 60.0;

void BM_ScriptedRun60Seconds(benchmark::State& state) {
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / "runner-bench-script.json";
    std::ofstream(script) << R"({"actions": [
        {"at": 0.5, "joystick": [0, 1]}, {"at": 0.6, "joystick": [0, 0]},
        {"at": 2.0, "drag": [-150, 0], "over": 0.5, "x": 540, "y": 1500},
        {"at": 6.0, "drag": [300, 0], "over": 1.0, "x": 540, "y": 1500},
        {"at": 12.0, "drag": [-150, 0], "over": 0.5, "x": 540, "y": 1500}]})";
    PlayOptions options;
    options.assets = RUNNER_TEST_ASSETS_DIR;  // the game's assets and the test levels
    options.store = ":memory:";
    options.script = script.string();
    options.seconds = kGameSeconds;
    options.levels = {"Levels/Long.json"};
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
BENCHMARK(BM_ScriptedRun60Seconds)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
