// Track objects' frame cost: a level of 2,000 enemies, crystals, walls, traps and decoration
// groups spread over 2,000 units of track, the character at its start, so that nearly all of
// them stand beyond their radius. Set against a flat loop doing the same distance checks over
// an array of positions, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "tests/track/TrackWorld.h"

namespace {

using platform::Vec3;
using track_test::TrackWorld;

constexpr int kObjects = 2'000;
constexpr float kSpacing = 1.0f;  // units of track between two objects
constexpr float kFrameSeconds = 1.0f / 60.0f;

Vec3 PlaceOf(int i) {
    return {static_cast<float>(i % 3 - 1) * 3.0f, 0.0f, 10.0f + static_cast<float>(i) * kSpacing};
}

// One of every ten is a wall, a trap or a decoration group; the rest enemies and crystals, as
// on a real level. With `onlyKind` 0 to 9, every object is the one that i % 10 == onlyKind
// gives.
void Populate(TrackWorld& track, int objects, int onlyKind = -1) {
    for (int i = 0; i < objects; ++i) {
        const Vec3 at = PlaceOf(i);
        switch (onlyKind >= 0 ? onlyKind : i % 10) {
            case 0:
                track.AddWall(at, 5, 2.0f);
                break;
            case 1:
                track.AddTrap(at, 3);
                break;
            case 2: {
                platform::GameObject& object = track.Inactive("Decor", track.level);
                platform::GameObject& anchor = track.Child("Anchor", object);
                anchor.GetTransform().SetPosition(at);
                auto& group = object.AddComponent<DisableOnDistance>();
                group.items.emplace_back(&track.Child("Tree", object));
                group.anchor = &anchor;
                group.disabledRadius = 48;
                object.SetActive(true);
                break;
            }
            case 3:
            case 4:
            case 5:
            case 6:
                track.AddCrystal(at);
                break;
            default:
                track.AddEnemy(at, i % 2 == 0 ? 4 : -4);
                break;
        }
    }
}

// The frame ticks of the whole scene: the track objects plus the character, the camera rigs
// and the managers, which the next benchmark measures alone.
void TrackTicks(benchmark::State& state, int objects, int onlyKind = -1) {
    TrackWorld track;
    Populate(track, objects, onlyKind);
    track.Step(2);  // first frames
    platform::Scene& scene = track.Scene();
    for (auto _ : state)
        scene.RunTicks(kFrameSeconds);
    state.counters["objects"] = objects;
}

void BM_TrackObjectTicks(benchmark::State& state) {
    TrackTicks(state, kObjects);
}
BENCHMARK(BM_TrackObjectTicks)->Unit(benchmark::kMicrosecond);

void BM_EmptyLevelTicks(benchmark::State& state) {
    TrackTicks(state, 0);
}
BENCHMARK(BM_EmptyLevelTicks)->Unit(benchmark::kMicrosecond);

// The same with all 2,000 objects of one kind: 0 walls, 1 traps, 2 decoration groups,
// 3 crystals, 7 enemies. Enemies and crystals carry particle systems, whose ticks count too.
void BM_OneKindTicks(benchmark::State& state) {
    TrackTicks(state, kObjects, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_OneKindTicks)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(7)->Unit(benchmark::kMicrosecond);

// The same checks without the engine: each object's straight-line distance to the character
// against its radius, over a plain array.
void BM_FlatDistanceChecks(benchmark::State& state) {
    std::vector<Vec3> positions;
    std::vector<float> radii;
    for (int i = 0; i < kObjects; ++i) {
        positions.push_back(PlaceOf(i));
        radii.push_back(48.0f);
    }
    std::vector<unsigned char> shown(positions.size(), 0);
    const Vec3 player{0.0f, 0.0f, 0.0f};
    for (auto _ : state) {
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (platform::Distance(player, positions[i]) < radii[i])
                shown[i] = 1;
        }
        benchmark::DoNotOptimize(shown.data());
        benchmark::ClobberMemory();
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_FlatDistanceChecks)->Unit(benchmark::kMicrosecond);

// The level's frame ticks and the flat loop taken in turns within each iteration, so that both
// see the same machine (run alone, either figure swings 2x on a shared machine). The time is
// the scene's; `ticks_over_flat` is the ratio of the two.
void BM_TrackTicksAgainstFlatLoop(benchmark::State& state) {
    using SteadyClock = std::chrono::steady_clock;
    TrackWorld track;
    Populate(track, kObjects);
    track.Step(2);
    platform::Scene& scene = track.Scene();
    std::vector<Vec3> positions;
    std::vector<float> radii;
    for (int i = 0; i < kObjects; ++i) {
        positions.push_back(PlaceOf(i));
        radii.push_back(48.0f);
    }
    std::vector<unsigned char> shown(positions.size(), 0);
    const Vec3 player{0.0f, 0.0f, 0.0f};
    SteadyClock::duration sceneTime{};
    SteadyClock::duration flatTime{};
    for (auto _ : state) {
        const auto sceneStart = SteadyClock::now();
        scene.RunTicks(kFrameSeconds);
        const auto flatStart = SteadyClock::now();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (platform::Distance(player, positions[i]) < radii[i])
                shown[i] = 1;
        }
        benchmark::DoNotOptimize(shown.data());
        benchmark::ClobberMemory();
        const auto flatEnd = SteadyClock::now();
        sceneTime += flatStart - sceneStart;
        flatTime += flatEnd - flatStart;
        state.SetIterationTime(std::chrono::duration<double>(flatStart - sceneStart).count());
    }
    const double sceneNs = std::chrono::duration<double, std::nano>(sceneTime).count();
    const double flatNs = std::chrono::duration<double, std::nano>(flatTime).count();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["flat_us"] = flatNs / iterations / 1000.0;
    state.counters["ticks_over_flat"] = flatNs > 0.0 ? sceneNs / flatNs : 0.0;
}
BENCHMARK(BM_TrackTicksAgainstFlatLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole frame (physics step included) of the full level, for scale.
void BM_TrackLevelFrame(benchmark::State& state) {
    TrackWorld track;
    Populate(track, kObjects);
    track.Step(2);
    for (auto _ : state)
        track.Step();
}
BENCHMARK(BM_TrackLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
