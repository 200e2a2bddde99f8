// Cost of one physics step in a level-sized world: one dynamic body running along a track of
// static floor tiles and walls, through trigger crystals and gates.
//
//   cmake --build build/<dir> --target physics_bench && build/<dir>/bench/physics_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"

namespace {

using namespace platform;

constexpr float kStep = 0.02f;
constexpr float kRunSpeed = 10.0f;

class TriggerCounter : public Component {
  public:
    explicit TriggerCounter(long* count) : count_(count) {}
    void TriggerEnter(Collider&) override { ++*count_; }
    void TriggerExit(Collider&) override { ++*count_; }

  private:
    long* count_;
};

// `colliders` static colliders and triggers in equal parts along a track of 2 units per slot,
// and the runner: a box body with a trigger magnet on a child.
struct Level {
    Scene scene;
    std::unique_ptr<PhysicsWorld> world;
    RigidBody* runner = nullptr;
    float trackLength = 0.0f;
    long triggerCalls = 0;

    explicit Level(int colliders) {
        world = std::make_unique<PhysicsWorld>(scene);
        const int slots = colliders / 4;
        trackLength = 2.0f * static_cast<float>(slots);
        for (int i = 0; i < slots; ++i) {
            const float z = 2.0f * static_cast<float>(i);
            GameObject& tile = scene.CreateObject("tile");
            tile.GetTransform().SetLocalPosition({0, -0.5f, z});
            tile.AddComponent<BoxCollider>().SetSize({6, 1, 2});
            GameObject& wall = scene.CreateObject("wall");
            wall.GetTransform().SetLocalPosition({i % 2 == 0 ? -3.5f : 3.5f, 1, z});
            wall.AddComponent<BoxCollider>().SetSize({1, 2, 2});
            GameObject& crystal = scene.CreateObject("crystal");
            crystal.GetTransform().SetLocalPosition({i % 3 == 0 ? 0.0f : 2.0f, 0.5f, z});
            crystal.AddComponent<SphereCollider>().SetRadius(0.3f);
            crystal.GetComponent<SphereCollider>()->SetTrigger(true);
            crystal.AddComponent<TriggerCounter>(&triggerCalls);
            GameObject& gate = scene.CreateObject("gate");
            gate.GetTransform().SetLocalPosition({0, 1, z + 1.0f});
            auto& gateBox = gate.AddComponent<BoxCollider>();
            gateBox.SetSize({6, 2, 0.2f});
            gateBox.SetTrigger(true);
        }
        GameObject& player = scene.CreateObject("player");
        player.GetTransform().SetLocalPosition({0, 0.5f, 0});
        player.AddComponent<BoxCollider>();
        runner = &player.AddComponent<RigidBody>();
        runner->freezeRotationX = runner->freezeRotationY = runner->freezeRotationZ = true;
        GameObject& magnet = scene.CreateObject("magnet", &player.GetTransform());
        magnet.AddComponent<SphereCollider>().SetRadius(1.5f);
        magnet.GetComponent<SphereCollider>()->SetTrigger(true);
        player.AddComponent<TriggerCounter>(&triggerCalls);
        for (int i = 0; i < 10; ++i)
            Step();  // settle on the floor
    }

    // What the game does each fixed step: hold the run speed, step; back to the start at the
    // end of the track (a move by code).
    void Step() {
        const Vec3 v = runner->Velocity();
        runner->SetVelocity({0, v.y, kRunSpeed});
        world->StepPhysics(kStep);
        if (trackLength > 4.0f && runner->GetTransform().Position().z > trackLength - 4.0f) {
            runner->GetTransform().SetPosition({0, 0.5f, 0});
        }
    }
};

void BM_LevelStep(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    for (auto _ : state)
        level.Step();
    state.counters["triggerCallsPerStep"] = benchmark::Counter(
        static_cast<double>(level.triggerCalls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LevelStep)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

// A ground probe from the runner each step, on top of the step.
void BM_LevelStepWithRaycast(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        level.Step();
        const Vec3 from = level.runner->GetTransform().Position() + Vec3{0, 2, 0};
        benchmark::DoNotOptimize(level.world->Raycast(from, Vec3::Down(), 10.0f));
    }
}
BENCHMARK(BM_LevelStepWithRaycast)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Code moving static colliders each step, as a tween spinning crystals does: each moved
// collider is refitted and its bounding box updated.
void BM_LevelStepWithSpinningCrystals(benchmark::State& state) {
    Level level(2000);
    std::vector<Transform*> spinners;
    for (int i = 0; i < state.range(0); ++i) {
        GameObject& spinner = level.scene.CreateObject("spinner");
        spinner.GetTransform().SetLocalPosition({-2.0f, 0.5f, 4.0f * static_cast<float>(i)});
        GameObject& crystal = level.scene.CreateObject("crystal", &spinner.GetTransform());
        crystal.GetTransform().SetLocalPosition({0.5f, 0, 0});
        auto& sphere = crystal.AddComponent<SphereCollider>();
        sphere.SetRadius(0.3f);
        sphere.SetTrigger(true);
        spinners.push_back(&spinner.GetTransform());
    }
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 3.0f;
        for (Transform* spinner : spinners)
            spinner->SetLocalRotation(Quat::AngleAxis(angle, Vec3::Up()));
        level.Step();
    }
}
BENCHMARK(BM_LevelStepWithSpinningCrystals)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// The per-step cost of colliders that never move: the level without a body.
void BM_StaticLevelStep(benchmark::State& state) {
    Scene scene;
    PhysicsWorld world(scene);
    for (int i = 0; i < state.range(0); ++i) {
        GameObject& object = scene.CreateObject("static");
        object.GetTransform().SetLocalPosition({0, 0, 2.0f * static_cast<float>(i)});
        object.AddComponent<BoxCollider>().SetTrigger(i % 2 == 0);
    }
    world.StepPhysics(kStep);
    for (auto _ : state)
        world.StepPhysics(kStep);
}
BENCHMARK(BM_StaticLevelStep)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

// One ground probe in a level that did not change since the last step: what a ray costs on
// its own, at 2,000, 8,000 and 50,000 colliders.
void BM_Raycast(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    const Vec3 from = level.runner->GetTransform().Position() + Vec3{1, 1, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(level.world->Raycast(from, Vec3::Down(), 2.0f));
}
BENCHMARK(BM_Raycast)->Arg(2000)->Arg(8000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The first step of a level: its static colliders (floor tiles and walls in track order, half
// of them triggers) join the world together. Making the objects is not timed.
void BM_FirstStepAddsStaticColliders(benchmark::State& state) {
    const int colliders = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto scene = std::make_unique<Scene>();
            auto world = std::make_unique<PhysicsWorld>(*scene);
            for (int i = 0; i < colliders; ++i) {
                GameObject& object = scene->CreateObject("static");
                object.GetTransform().SetLocalPosition(
                    {static_cast<float>(i % 3), 0, 2.0f * static_cast<float>(i / 3)});
                auto& box = object.AddComponent<BoxCollider>();
                box.SetSize({2, 1, 2});
                box.SetTrigger(i % 2 == 0);
            }
            state.ResumeTiming();
            world->StepPhysics(kStep);
            state.PauseTiming();
            world.reset();
            scene.reset();
        }
        state.ResumeTiming();
    }
    state.counters["us_per_collider"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * colliders / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FirstStepAddsStaticColliders)
    ->Arg(1000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The two steps after that first one, where Bullet's broadphase would move each new static
// collider into its tree of resting objects, one insertion each.
void BM_StepsAfterStaticCollidersJoined(benchmark::State& state) {
    const int colliders = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto scene = std::make_unique<Scene>();
            auto world = std::make_unique<PhysicsWorld>(*scene);
            for (int i = 0; i < colliders; ++i) {
                GameObject& object = scene->CreateObject("static");
                object.GetTransform().SetLocalPosition(
                    {static_cast<float>(i % 3), 0, 2.0f * static_cast<float>(i / 3)});
                auto& box = object.AddComponent<BoxCollider>();
                box.SetSize({2, 1, 2});
                box.SetTrigger(i % 2 == 0);
            }
            world->StepPhysics(kStep);
            state.ResumeTiming();
            world->StepPhysics(kStep);
            world->StepPhysics(kStep);
            state.PauseTiming();
            world.reset();
            scene.reset();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StepsAfterStaticCollidersJoined)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Tearing down the world of such a level after its first step (the scene stays, untimed).
void BM_TeardownOfWorldWithStaticColliders(benchmark::State& state) {
    const int colliders = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto scene = std::make_unique<Scene>();
            auto world = std::make_unique<PhysicsWorld>(*scene);
            for (int i = 0; i < colliders; ++i) {
                GameObject& object = scene->CreateObject("static");
                object.GetTransform().SetLocalPosition(
                    {static_cast<float>(i % 3), 0, 2.0f * static_cast<float>(i / 3)});
                auto& box = object.AddComponent<BoxCollider>();
                box.SetSize({2, 1, 2});
                box.SetTrigger(i % 2 == 0);
            }
            world->StepPhysics(kStep);
            state.ResumeTiming();
            world.reset();
            state.PauseTiming();
            scene.reset();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TeardownOfWorldWithStaticColliders)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
