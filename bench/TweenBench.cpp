// Cost of the tween engine: update time per running tween, and heap allocations per frame and
// per tween created once the pools are warm (counted by replacing the global operator new).
//
//   cmake --build <build> --target tween_bench && <build>/bench/tween_bench

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/loop/Clock.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenEngine.h"

namespace {

std::atomic<std::int64_t> g_allocations{0};

void* CountedAllocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* CountedAllocateAligned(std::size_t size, std::align_val_t alignment) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return CountedAllocate(size);
}
void* operator new[](std::size_t size) {
    return CountedAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return CountedAllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return CountedAllocateAligned(size, alignment);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

using platform::GameObject;
using platform::Scene;
using platform::TweenEngine;
using platform::Vec3;

constexpr int kRunningTweens = 10'000;
constexpr std::int64_t kFrameNs = platform::Clock::FromSeconds(1.0 / 60.0);
// Long enough that nothing finishes while measuring.
constexpr double kLongSeconds = 1.0e5;

std::vector<GameObject*> MakeObjects(Scene& scene, int count) {
    std::vector<GameObject*> objects;
    objects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        objects.push_back(&scene.CreateObject("tweened"));
    return objects;
}

void ReportPerFrame(benchmark::State& state, std::int64_t allocations, int perFrameItems) {
    const auto frames = static_cast<double>(state.iterations());
    state.counters["ns_per_tween"] = benchmark::Counter(
        frames * perFrameItems, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
}

// 10,000 standalone local moves, each on its own object.
void BM_UpdateStandaloneLocalMoves(benchmark::State& state) {
    Scene scene;
    TweenEngine tweens(scene);
    tweens.Init({.tweenCapacity = kRunningTweens});
    for (GameObject* object : MakeObjects(scene, kRunningTweens)) {
        tweens.LocalMove(*object, {1.0f, 2.0f, 3.0f}, kLongSeconds);
    }
    tweens.Advance(kFrameNs);  // everything starts
    const std::int64_t before = g_allocations.load();
    for (auto _ : state)
        tweens.Advance(kFrameNs);
    ReportPerFrame(state, g_allocations.load() - before, kRunningTweens);
}
BENCHMARK(BM_UpdateStandaloneLocalMoves)->Unit(benchmark::kMicrosecond);

// 10,000 local moves inside 10,000 sequences that also hold an interval and a callback.
void BM_UpdateSequencedLocalMoves(benchmark::State& state) {
    Scene scene;
    TweenEngine tweens(scene);
    tweens.Init({.tweenCapacity = kRunningTweens, .sequenceCapacity = kRunningTweens});
    int calls = 0;
    for (GameObject* object : MakeObjects(scene, kRunningTweens)) {
        tweens.NewSequence()
            .SetId("wallStuckSequence")
            .Append(tweens.LocalMove(*object, {1.0f, 2.0f, 3.0f}, kLongSeconds))
            .AppendInterval(0.5)
            .AppendCallback([&calls] { ++calls; });
    }
    tweens.Advance(kFrameNs);
    const std::int64_t before = g_allocations.load();
    for (auto _ : state)
        tweens.Advance(kFrameNs);
    ReportPerFrame(state, g_allocations.load() - before, kRunningTweens);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_UpdateSequencedLocalMoves)->Unit(benchmark::kMicrosecond);

// Builds sequences the way game code does (id, a move joined by a scale, an interval, a
// callback capturing a pointer) and plays them to the end, with warm pools.
void BM_CreateAndFinishSequences(benchmark::State& state) {
    constexpr int kSequencesPerFrame = 100;
    constexpr int kTweensPerSequence = 2;
    Scene scene;
    TweenEngine tweens(scene);
    tweens.Init();
    const std::vector<GameObject*> objects = MakeObjects(scene, kSequencesPerFrame);
    int calls = 0;
    auto cycle = [&] {
        for (GameObject* object : objects) {
            tweens.NewSequence()
                .SetId("wallStuckSequence")
                .Append(tweens.LocalMove(*object, {1.0f, 0.0f, 0.0f}, 0.005))
                .Join(tweens.LocalScale(*object, 2.0f, 0.005))
                .AppendInterval(0.005)
                .AppendCallback([&calls, object] { calls += object != nullptr ? 1 : 0; });
        }
        tweens.Advance(kFrameNs);  // starts and finishes all of them
    };
    for (int i = 0; i < 10; ++i)
        cycle();  // warm the pools
    const std::int64_t before = g_allocations.load();
    for (auto _ : state)
        cycle();
    const auto tweensMade =
        static_cast<double>(state.iterations()) * kSequencesPerFrame * kTweensPerSequence;
    state.counters["allocs_per_tween_created"] =
        static_cast<double>(g_allocations.load() - before) / tweensMade;
    state.counters["ns_per_sequence"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSequencesPerFrame,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (tweens.PlayingCount() != 0)
        state.SkipWithError("sequences did not finish in a frame");
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_CreateAndFinishSequences)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
