// Frame loop cost: 10,000 objects whose frame tick reads the object's position and compares a
// distance, against a flat std::vector loop doing the same work, interleaved in one benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "platform/loop/Runtime.h"
#include "platform/scene/Scene.h"

namespace {

using platform::Vec3;

constexpr int kObjects = 10'000;
Vec3 g_player{0.0f, 0.0f, 0.0f};
int g_near = 0;

class DistanceCheck : public platform::Component {
  public:
    void Tick(float) override {
        const Vec3 d = GetTransform().Position() - g_player;
        if (d.LengthSquared() < radius * radius)
            ++g_near;
    }
    float radius = 48.0f;
};

struct FlatItem {
    Vec3 position;
    float radius = 48.0f;
};

// The scene's frame ticks against a flat std::vector loop doing the same work, taken in turns
// within each iteration so that both see the same machine (alone, the flat loop's figure swings
// 2x between runs on a shared machine). The benchmark's time is the scene pass; the counters
// give both per component and their ratio.
void BM_FrameTicksAgainstFlatLoop(benchmark::State& state) {
    using SteadyClock = std::chrono::steady_clock;
    const int objects = static_cast<int>(state.range(0));
    platform::Scene scene;
    std::vector<FlatItem> items(static_cast<std::size_t>(objects));
    for (int i = 0; i < objects; ++i) {
        const Vec3 position{static_cast<float>(i % 7), 0.0f, static_cast<float>(i)};
        platform::GameObject& object = scene.CreateObject("o");
        object.GetTransform().SetLocalPosition(position);
        object.AddComponent<DistanceCheck>();
        items[static_cast<std::size_t>(i)].position = position;
    }
    scene.RunFirstFrames();
    scene.RunTicks(0.016f);
    SteadyClock::duration sceneTime{};
    SteadyClock::duration flatTime{};
    for (auto _ : state) {
        const auto sceneStart = SteadyClock::now();
        scene.RunTicks(0.016f);
        benchmark::DoNotOptimize(g_near);
        const auto flatStart = SteadyClock::now();
        for (const FlatItem& item : items) {
            const Vec3 d = item.position - g_player;
            if (d.LengthSquared() < item.radius * item.radius)
                ++g_near;
        }
        benchmark::DoNotOptimize(g_near);
        benchmark::ClobberMemory();
        const auto flatEnd = SteadyClock::now();
        sceneTime += flatStart - sceneStart;
        flatTime += flatEnd - flatStart;
        state.SetIterationTime(std::chrono::duration<double>(flatStart - sceneStart).count());
    }
    const double updates = static_cast<double>(state.iterations()) * objects;
    const double sceneNs = std::chrono::duration<double, std::nano>(sceneTime).count();
    const double flatNs = std::chrono::duration<double, std::nano>(flatTime).count();
    state.counters["scene_ns_per_component"] = sceneNs / updates;
    state.counters["flat_ns_per_component"] = flatNs / updates;
    state.counters["scene_over_flat"] = flatNs > 0.0 ? sceneNs / flatNs : 0.0;
}
BENCHMARK(BM_FrameTicksAgainstFlatLoop)
    ->Arg(kObjects)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A whole runtime frame (all passes, no physics world) with the same objects.
void BM_RuntimeFrame(benchmark::State& state) {
    platform::Scene scene;
    platform::Runtime runtime(scene);
    for (int i = 0; i < kObjects; ++i) {
        scene.CreateObject("o").AddComponent<DistanceCheck>();
    }
    runtime.StepFrame();
    for (auto _ : state)
        runtime.StepFrame();
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(kObjects),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RuntimeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
