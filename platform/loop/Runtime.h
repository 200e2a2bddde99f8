#pragma once

#include <cstdint>

#include "platform/loop/Clock.h"
#include "platform/loop/FrameProfile.h"
#include "platform/loop/FrameSystem.h"
#include "platform/loop/MainThreadQueue.h"

namespace platform {

class Scene;

struct RuntimeSettings {
    double physicsStepSeconds = 0.02;
    // Cap on physics steps in one frame; time beyond it is dropped, so a long stall does not
    // make the next frames slower still.
    int maxPhysicsStepsPerFrame = 8;
    // Frame length of headless runs, where the test or tool steps the frames.
    double headlessFrameSeconds = 1.0 / 60.0;
};

// Drives one frame of a scene, always in this order:
//   1. input is sampled; the main-thread queue is drained (finished background loads,
//      callbacks handed over by other threads);
//   2. zero or more physics steps of the fixed length, each: physics-step hooks, the physics
//      world's step, then its trigger enter and exit calls;
//   3. first-frame hooks of components that have not had one, then the scene's distance
//      watches (Proximity), then frame ticks;
//   4. tweens advance and their callbacks run, then deferred routines resume;
//   5. late ticks;
//   6. deferred destroys take effect.
// Physics-step hooks run only for components that have had their first frame.
// An exception from a step (a hook, a callback, a routine) leaves StepFrame, but only after the
// frame was ended: its late ticks ran (unless they threw) and its destroys took effect, so the
// next frame runs normally. The rest of the step that threw is skipped for this frame.
//
// While profiling is on, each frame that completes leaves its FrameProfile: the time of each
// of the steps above and the counts of what the systems hold. Off by default; it costs a clock
// read per step and a count over the tweens and routines per frame.
class Runtime {
  public:
    explicit Runtime(Scene& scene, RuntimeSettings settings = {});

    // One frame of the headless frame length.
    void StepFrame();
    // One frame of the given length (the windowed loop passes the measured one).
    void StepFrame(std::int64_t frameNanoseconds);
    // Headless frames until at least `seconds` of game time have passed.
    void StepSeconds(double seconds);

    // Frames per second that the windowed loop holds to; 0 or less means uncapped. Has no effect
    // on headless runs, whose frame length is fixed.
    void SetTargetFrameRate(int framesPerSecond) { targetFrameRate_ = framesPerSecond; }
    int TargetFrameRate() const { return targetFrameRate_; }

    const Clock& GetClock() const { return clock_; }
    MainThreadQueue& MainQueue() { return mainQueue_; }
    Scene& GetScene() const { return *scene_; }
    const RuntimeSettings& Settings() const { return settings_; }

    void SetInputSystem(FrameSystem* input) { input_ = input; }
    void SetPhysicsSystem(PhysicsSystem* physics) { physics_ = physics; }
    void SetTweenSystem(FrameSystem* tweens) { tweens_ = tweens; }
    void SetRoutineSystem(FrameSystem* routines) { routines_ = routines; }

    void SetProfiling(bool on);
    bool Profiling() const { return profiling_; }
    // The last completed frame measured while profiling (frame 0 when there is none yet).
    const FrameProfile& LastProfile() const { return profile_; }

  private:
    Scene* scene_;
    RuntimeSettings settings_;
    Clock clock_;
    MainThreadQueue mainQueue_;
    std::int64_t accumulatorNs_ = 0;
    int targetFrameRate_ = -1;
    FrameSystem* input_ = nullptr;
    PhysicsSystem* physics_ = nullptr;
    FrameSystem* tweens_ = nullptr;
    FrameSystem* routines_ = nullptr;
    bool profiling_ = false;
    FrameProfile profile_;
    std::int64_t rayCastTotal_ = 0;  // the physics system's running total at the last profile

    // What the scene and the systems hold; rayCasts is the physics system's running total.
    FrameCounters GatherCounters() const;
};

}  // namespace platform
