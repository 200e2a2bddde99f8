// The runtime's per-frame profile: phase times that add up, and counts of what the systems hold.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/loop/FrameProfile.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/routine/RoutineWaits.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenEngine.h"

namespace platform {
namespace {

// Casts `perTick` rays down in each frame tick.
class RayCaster : public Component {
  public:
    explicit RayCaster(int perTick) : perTick_(perTick) {}
    void Tick(float) override {
        PhysicsWorld& world = GetScene().Services().Get<PhysicsWorld>();
        // The hits are thrown away, as only the number of casts matters to the profile.
        for (int i = 0; i < perTick_; ++i)
            (void)world.Raycast({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f);
    }

  private:
    int perTick_;
};

// Far longer than the test runs, so the routine stays waiting and is counted until its component
// goes.
Routine WaitLong() {
    co_await WaitSeconds(100.0);
}

TEST(FrameProfile, CountsWhatTheSystemsHoldAndPhasesAddUpToTheFrame) {
    Engine engine(EngineOptions{});
    Scene& scene = engine.GetScene();
    Runtime& runtime = engine.GetRuntime();

    // The ground gets a collider but no body, so that the two counters differ: two colliders, one
    // body.
    GameObject& ground = scene.CreateObject("ground");
    ground.AddComponent<BoxCollider>();
    GameObject& crate = scene.CreateObject("crate");
    crate.AddComponent<BoxCollider>();
    crate.AddComponent<RigidBody>();
    GameObject& caster = scene.CreateObject("caster", &ground.GetTransform());
    RayCaster& rays = caster.AddComponent<RayCaster>(3);
    engine.Tweens().LocalMoveX(crate, 4.0f, 10.0);
    // A sequence holding nothing but an interval counts as a tween as well, which makes two with
    // the crate's move.
    engine.Tweens().NewSequence().AppendInterval(10.0);
    StartRoutine(rays, WaitLong());

    engine.StepFrame();  // not profiled: leaves nothing
    EXPECT_EQ(runtime.LastProfile().frame, 0);

    runtime.SetProfiling(true);
    int physicsSteps = 0;
    for (int i = 0; i < 6; ++i) {
        engine.StepFrame();
        const FrameProfile& profile = runtime.LastProfile();
        EXPECT_EQ(profile.frame, runtime.GetClock().FrameCount());
        // The sum must match to the nanosecond, so no time may fall between two phases or be
        // counted in both.
        EXPECT_EQ(profile.totalNs, profile.inputNs + profile.physicsNs + profile.ticksNs +
                                       profile.tweensAndRoutinesNs + profile.lateTicksNs +
                                       profile.destroysNs);
        // Checked one by one, because a negative phase could be hidden in the sum by a larger one.
        for (std::int64_t phase :
             {profile.inputNs, profile.physicsNs, profile.ticksNs, profile.tweensAndRoutinesNs,
              profile.lateTicksNs, profile.destroysNs}) {
            EXPECT_GE(phase, 0);
        }
        physicsSteps += profile.physicsSteps;
    }
    EXPECT_EQ(physicsSteps, 5);  // 0.1 s of 0.02 s steps
    EXPECT_GT(runtime.LastProfile().physicsNs, 0);
    EXPECT_EQ(runtime.LastProfile().counters.routines, 1);
    // The count covers a single frame: three casts, not the 18 of all six frames.
    EXPECT_EQ(runtime.LastProfile().counters.rayCasts, 3);

    // Ray casts between frames count in the next frame's profile.
    (void)engine.Physics().Raycast({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f);
    // Destroys take effect at the end of the frame, so the caster's three casts still happen and,
    // with the one above, give the 4 expected below.
    scene.Destroy(caster);  // still ticks in this frame
    engine.StepFrame();
    const FrameCounters& counters = runtime.LastProfile().counters;
    EXPECT_EQ(counters.objects, 2);  // after the destroy took effect
    EXPECT_EQ(counters.bodies, 1);
    EXPECT_EQ(counters.colliders, 2);
    // Both tweens last ten seconds and neither belongs to the caster, so its destruction leaves
    // them alone.
    EXPECT_EQ(counters.tweens, 2);
    EXPECT_EQ(counters.routines, 0);  // its component is gone with the caster
    EXPECT_EQ(counters.rayCasts, 4);

    runtime.SetProfiling(false);
    engine.StepFrame();
    // With profiling off the last profile stays as it was, one frame behind the clock.
    EXPECT_EQ(runtime.LastProfile().frame, runtime.GetClock().FrameCount() - 1);
}

}  // namespace
}  // namespace platform
