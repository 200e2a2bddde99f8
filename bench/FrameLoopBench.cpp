// Frame loop cost: 10,000 objects whose frame tick reads the object's position and compares a
// distance, against a flat std::vector loop doing the same work, in the same run.
#include <benchmark/benchmark.h>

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

void BM_SceneFrameTicks(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    platform::Scene scene;
    for (int i = 0; i < objects; ++i) {
        platform::GameObject& object = scene.CreateObject("o");
        object.GetTransform().SetLocalPosition(
            {static_cast<float>(i % 7), 0.0f, static_cast<float>(i)});
        object.AddComponent<DistanceCheck>();
    }
    scene.RunFirstFrames();
    scene.RunTicks(0.016f);
    for (auto _ : state) {
        scene.RunTicks(0.016f);
        benchmark::DoNotOptimize(g_near);
    }
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(objects),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneFrameTicks)->Arg(kObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);

struct FlatItem {
    Vec3 position;
    float radius = 48.0f;
};

void BM_FlatVectorLoop(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    std::vector<FlatItem> items(static_cast<std::size_t>(objects));
    for (int i = 0; i < objects; ++i) {
        items[static_cast<std::size_t>(i)].position = {static_cast<float>(i % 7), 0.0f,
                                                       static_cast<float>(i)};
    }
    for (auto _ : state) {
        for (const FlatItem& item : items) {
            const Vec3 d = item.position - g_player;
            if (d.LengthSquared() < item.radius * item.radius)
                ++g_near;
        }
        benchmark::DoNotOptimize(g_near);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(objects),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlatVectorLoop)->Arg(kObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);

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
