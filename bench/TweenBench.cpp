// Cost of the tween engine: update time per running tween, and heap allocations per frame and
// per tween created once the pools are warm (counted by replacing the global operator new).
// The Tweens/* benchmarks set the engine beside Debian's tweeny library (libtweeny-dev) doing
// the same moves on the same objects: creations per second, and the update cost per tween of a
// standalone move and of a move inside a sequence of two.
//
//   cmake --build <build> --target tween_bench && <build>/bench/tween_bench
//   <build>/bench/tween_bench --benchmark_filter=Tweens/ --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/loop/Clock.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenEngine.h"

#if RUNNER_HAVE_TWEENY
#include <tweeny/tweeny.h>
#endif

namespace {

// Measures what running and creating tweens costs in time and heap allocations, for the engine,
// for bare transform writes and, where it is available, for tweeny. The replaced allocation
// operators below add every call to this one process-wide counter. It is not reset between
// benchmarks, so each one that reports allocations builds and warms its scene first, reads the
// counter, runs the timed loop and reports the difference. Objects, pools and targets are set up
// outside the loop; the creation benchmarks alone make tweens inside it.
std::atomic<std::int64_t> g_allocations{0};

void* CountedAllocate(std::size_t size) {
    // Relaxed order is enough, as only the total matters and no other data is published through
    // the counter.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null without having failed, so a zero size asks for one byte and null
    // can only mean failure.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* CountedAllocateAligned(std::size_t size, std::align_val_t alignment) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 40 bytes at alignment 32 give (40 + 31) / 32 * 32 = 64. A size of 0 stays 0 here and is
    // replaced by one full alignment unit below.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
}

}  // namespace

// Replacement operators must be global, which is why the unnamed namespace is closed around them.
// They cover the whole program, the benchmark library's own allocations included, so nothing
// unrelated should allocate between the two counter reads.
void* operator new(std::size_t size) {
    return CountedAllocate(size);
}
void* operator new[](std::size_t size) {
    return CountedAllocate(size);
}
// The nothrow form turns the exception into null, as its callers expect. The attempt is still
// counted.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
// Forwards to the scalar nothrow form, so an array request is counted once.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return CountedAllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return CountedAllocateAligned(size, alignment);
}
// free releases memory from both malloc and aligned_alloc, so all the delete forms can share it.
// Changing the allocator in one of the counted functions means changing the matching deletes too.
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

// The returned pointers don't own the objects, and nothing here deletes them; use them only while
// the scene lives.
std::vector<GameObject*> MakeObjects(Scene& scene, int count) {
    std::vector<GameObject*> objects;
    objects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        objects.push_back(&scene.CreateObject("tweened"));
    return objects;
}

// Expects the caller to have taken the allocation difference already: it is computed as an
// argument, before the counters set here can allocate anything themselves.
void ReportPerFrame(benchmark::State& state, std::int64_t allocations, int perFrameItems) {
    const auto frames = static_cast<double>(state.iterations());
    // A rate is items per second, and inverting it gives seconds per item, which the console
    // prints with a unit prefix. If a frame of 10,000 tweens takes 600 us, the value is 6e-8 s,
    // shown as 60n.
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
    // Read after the first Advance, so that building the tweens and starting them stay out of the
    // per-frame figure.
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
        // The move comes first and lasts 100,000 s, about six million frames, so the interval and
        // the callback behind it are carried along but not reached while measuring.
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
    // One cycle makes 100 sequences of two tweens. Move and scale run together until 5 ms, the
    // interval ends at 10 ms and the callback follows, all inside the single step of about 16.7
    // ms. Lengthening any part past the frame would leave sequences playing and trip the check at
    // the end.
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
    // Taken after ten warming cycles, so allocations made while the pools first grow are not
    // charged to the tweens.
    const std::int64_t before = g_allocations.load();
    for (auto _ : state)
        cycle();
    // With 50 iterations this is 50 * 100 * 2 = 10,000 tweens; the time below is divided by
    // sequences instead, 5,000 in that case.
    const auto tweensMade =
        static_cast<double>(state.iterations()) * kSequencesPerFrame * kTweensPerSequence;
    state.counters["allocs_per_tween_created"] =
        static_cast<double>(g_allocations.load() - before) / tweensMade;
    state.counters["ns_per_sequence"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSequencesPerFrame,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Leftover sequences would pile up from cycle to cycle, and the figures would no longer
    // describe creating and finishing.
    if (tweens.PlayingCount() != 0)
        state.SkipWithError("sequences did not finish in a frame");
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_CreateAndFinishSequences)->Unit(benchmark::kMicrosecond);

// Side by side with tweeny. Both play moves of an object's local position with the out-quad
// ease and write every step into the object's transform; tweeny counts time in milliseconds.
constexpr int kCreatedPerIteration = 1'000;
// Whole milliseconds, so a tweeny frame is slightly shorter than the engine's 16.7 ms. The
// unsigned type matters: tweeny's step takes an integer as elapsed time but a float as a share of
// the whole duration.
constexpr std::uint32_t kFrameMs = 16;
constexpr std::uint32_t kLongMs = 100'000'000;  // kLongSeconds
constexpr double kShortSeconds = 0.005;         // shorter than a frame: made and done in one
constexpr std::uint32_t kShortMs = 5;

// Spreads the targets without random numbers, so every library gets the same moves: i = 15 gives
// (1, 1, 2). Any i is valid, and neighbouring values give different targets, which the sequence
// benchmarks use for their second move.
Vec3 TargetOf(std::size_t i) {
    return {static_cast<float>(i % 7), 1.0f, static_cast<float>(i % 13)};
}

void ReportCreations(benchmark::State& state, std::int64_t allocations) {
    const double made = static_cast<double>(state.iterations()) * kCreatedPerIteration;
    state.counters["creations_per_s"] = benchmark::Counter(made, benchmark::Counter::kIsRate);
    state.counters["allocs_per_tween"] = static_cast<double>(allocations) / made;
}

// Each iteration makes 1,000 moves and plays them to their end in one update, which frees them.
void BM_TweensCreateEngine(benchmark::State& state) {
    Scene scene;
    TweenEngine tweens(scene);
    // Room for one cycle's moves is enough, because each cycle finishes its moves before the next
    // one makes more.
    tweens.Init({.tweenCapacity = kCreatedPerIteration});
    const std::vector<GameObject*> objects = MakeObjects(scene, kCreatedPerIteration);
    auto cycle = [&] {
        for (std::size_t i = 0; i < objects.size(); ++i)
            tweens.LocalMove(*objects[i], TargetOf(i), kShortSeconds);
        tweens.Advance(kFrameNs);
    };
    cycle();  // warm
    const std::int64_t before = g_allocations.load();
    for (auto _ : state)
        cycle();
    ReportCreations(state, g_allocations.load() - before);
    if (tweens.PlayingCount() != 0)
        state.SkipWithError("moves did not finish in a frame");
}
BENCHMARK(BM_TweensCreateEngine)->Name("Tweens/Create/engine")->Unit(benchmark::kMicrosecond);

// Each update moves 10,000 objects, one standalone move each.
void BM_TweensUpdateSingleEngine(benchmark::State& state) {
    Scene scene;
    TweenEngine tweens(scene);
    tweens.Init({.tweenCapacity = kRunningTweens});
    const std::vector<GameObject*> objects = MakeObjects(scene, kRunningTweens);
    for (std::size_t i = 0; i < objects.size(); ++i)
        tweens.LocalMove(*objects[i], TargetOf(i), kLongSeconds);
    tweens.Advance(kFrameNs);
    const std::int64_t before = g_allocations.load();
    for (auto _ : state)
        tweens.Advance(kFrameNs);
    ReportPerFrame(state, g_allocations.load() - before, kRunningTweens);
}
BENCHMARK(BM_TweensUpdateSingleEngine)
    ->Name("Tweens/UpdateSingle/engine")
    ->Unit(benchmark::kMicrosecond);

// 10,000 sequences of two moves each, the first playing.
void BM_TweensUpdateSequenceEngine(benchmark::State& state) {
    Scene scene;
    TweenEngine tweens(scene);
    // Each sequence holds two moves, the waiting one included, hence twice the tween capacity.
    tweens.Init({.tweenCapacity = 2 * kRunningTweens, .sequenceCapacity = kRunningTweens});
    const std::vector<GameObject*> objects = MakeObjects(scene, kRunningTweens);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        tweens.NewSequence()
            .Append(tweens.LocalMove(*objects[i], TargetOf(i), kLongSeconds))
            .Append(tweens.LocalMove(*objects[i], TargetOf(i + 1), kLongSeconds));
    }
    tweens.Advance(kFrameNs);
    const std::int64_t before = g_allocations.load();
    for (auto _ : state)
        tweens.Advance(kFrameNs);
    // Divides by 10,000, not 20,000: the cost is given per playing move, with the waiting second
    // move's overhead included in it.
    ReportPerFrame(state, g_allocations.load() - before, kRunningTweens);
}
BENCHMARK(BM_TweensUpdateSequenceEngine)
    ->Name("Tweens/UpdateSequence/engine")
    ->Unit(benchmark::kMicrosecond);

// The floor under both: the same 10,000 transforms written directly, each with a value that
// changes every frame, and no tween.
void BM_TweensUpdateDirectWrites(benchmark::State& state) {
    Scene scene;
    const std::vector<GameObject*> objects = MakeObjects(scene, kRunningTweens);
    float t = 0.0f;
    for (auto _ : state) {
        // The factor grows a little each frame, so every write stores a new position and can't be
        // skipped as unchanged.
        t += 1.0e-4f;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const Vec3 to = TargetOf(i);
            objects[i]->GetTransform().SetLocalPosition(to * t);
        }
    }
    // Allocations aren't measured here; the zero is passed in, not counted.
    ReportPerFrame(state, 0, kRunningTweens);
}
BENCHMARK(BM_TweensUpdateDirectWrites)
    ->Name("Tweens/UpdateSingle/direct_writes")
    ->Unit(benchmark::kMicrosecond);

#if RUNNER_HAVE_TWEENY

using TweenyMove = tweeny::tween<float, float, float>;

void Write(GameObject& object, const std::array<float, 3>& value) {
    object.GetTransform().SetLocalPosition({value[0], value[1], value[2]});
}

// Reads the start position when the tween is made, so later changes to the object don't affect its
// path. Three floats of one type make step return the array that Write takes.
TweenyMove TweenyFrom(GameObject& object, const Vec3& to, std::uint32_t ms) {
    const Vec3 from = object.GetTransform().LocalPosition();
    return tweeny::from(from.x, from.y, from.z)
        .to(to.x, to.y, to.z)
        .during(ms)
        .via(tweeny::easing::quadraticOut);
}

void BM_TweensCreateTweeny(benchmark::State& state) {
    Scene scene;
    const std::vector<GameObject*> objects = MakeObjects(scene, kCreatedPerIteration);
    std::vector<TweenyMove> playing;
    // Reserved once, and clear() keeps the capacity, so the vector itself adds no allocations to
    // the per-tween count.
    playing.reserve(objects.size());
    auto cycle = [&] {
        for (std::size_t i = 0; i < objects.size(); ++i)
            playing.push_back(TweenyFrom(*objects[i], TargetOf(i), kShortMs));
        // A 16 ms step on a 5 ms tween stops at its end, so this writes the target itself.
        // Stepping follows in a second pass to match the engine, which creates all moves before
        // advancing.
        for (std::size_t i = 0; i < objects.size(); ++i)
            Write(*objects[i], playing[i].step(kFrameMs));
        playing.clear();
    };
    cycle();
    const std::int64_t before = g_allocations.load();
    for (auto _ : state)
        cycle();
    ReportCreations(state, g_allocations.load() - before);
}
BENCHMARK(BM_TweensCreateTweeny)->Name("Tweens/Create/tweeny")->Unit(benchmark::kMicrosecond);

void BM_TweensUpdateSingleTweeny(benchmark::State& state) {
    Scene scene;
    const std::vector<GameObject*> objects = MakeObjects(scene, kRunningTweens);
    std::vector<TweenyMove> playing;
    for (std::size_t i = 0; i < objects.size(); ++i)
        playing.push_back(TweenyFrom(*objects[i], TargetOf(i), kLongMs));
    // The vector grows without a reserve above, but before this reading, so its growth isn't
    // counted.
    const std::int64_t before = g_allocations.load();
    for (auto _ : state) {
        for (std::size_t i = 0; i < objects.size(); ++i)
            Write(*objects[i], playing[i].step(kFrameMs));
    }
    ReportPerFrame(state, g_allocations.load() - before, kRunningTweens);
}
BENCHMARK(BM_TweensUpdateSingleTweeny)
    ->Name("Tweens/UpdateSingle/tweeny")
    ->Unit(benchmark::kMicrosecond);

// tweeny's sequence is a tween of several points: the object's position, then two targets.
void BM_TweensUpdateSequenceTweeny(benchmark::State& state) {
    Scene scene;
    const std::vector<GameObject*> objects = MakeObjects(scene, kRunningTweens);
    std::vector<TweenyMove> playing;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Vec3 from = objects[i]->GetTransform().LocalPosition();
        const Vec3 first = TargetOf(i);
        const Vec3 second = TargetOf(i + 1);
        // Each during and via applies to the point added just before it, so both legs need their
        // own. At 16 ms a step the first leg lasts 6,250,000 steps, which keeps it the one
        // playing, as in the engine's benchmark.
        playing.push_back(tweeny::from(from.x, from.y, from.z)
                              .to(first.x, first.y, first.z)
                              .during(kLongMs)
                              .via(tweeny::easing::quadraticOut)
                              .to(second.x, second.y, second.z)
                              .during(kLongMs)
                              .via(tweeny::easing::quadraticOut));
    }
    const std::int64_t before = g_allocations.load();
    for (auto _ : state) {
        for (std::size_t i = 0; i < objects.size(); ++i)
            Write(*objects[i], playing[i].step(kFrameMs));
    }
    ReportPerFrame(state, g_allocations.load() - before, kRunningTweens);
}
BENCHMARK(BM_TweensUpdateSequenceTweeny)
    ->Name("Tweens/UpdateSequence/tweeny")
    ->Unit(benchmark::kMicrosecond);

#endif  // RUNNER_HAVE_TWEENY

}  // namespace

BENCHMARK_MAIN();
