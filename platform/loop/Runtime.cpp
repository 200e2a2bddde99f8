#include "platform/loop/Runtime.h"

#include <cassert>
#include <chrono>
#include <exception>

#include "platform/log/Log.h"
#include "platform/scene/Scene.h"

namespace platform {

Runtime::Runtime(Scene& scene, RuntimeSettings settings) : scene_(&scene), settings_(settings) {
    assert(settings_.physicsStepSeconds > 0.0 && "RuntimeSettings: the physics step must be > 0");
    clock_.physicsStepNs_ = Clock::FromSeconds(settings_.physicsStepSeconds);
    scene.Services().Provide(this);
}

void Runtime::StepFrame() {
    StepFrame(Clock::FromSeconds(settings_.headlessFrameSeconds));
}

void Runtime::StepSeconds(double seconds) {
    const std::int64_t end = clock_.timeNs_ + Clock::FromSeconds(seconds);
    while (clock_.timeNs_ < end)
        StepFrame();
}

namespace {

// Ends a frame however its steps were left: the late ticks run unless they already began, and
// the destroys take effect unless they already did. A late tick that throws while an earlier
// exception is on its way out is logged and dropped, so that the first one reaches the caller.
class FrameEndScope {
  public:
    FrameEndScope(Scene& scene, float deltaSeconds) : scene_(&scene), deltaSeconds_(deltaSeconds) {}
    FrameEndScope(const FrameEndScope&) = delete;
    FrameEndScope& operator=(const FrameEndScope&) = delete;
    ~FrameEndScope() {
        if (!lateTicksBegun_) {
            try {
                scene_->RunLateTicks(deltaSeconds_);
            } catch (const std::exception& error) {
                Log::Error("a late tick threw while a failed frame was ending: {}", error.what());
            } catch (...) {
                Log::Error("a late tick threw while a failed frame was ending");
            }
        }
        if (!destroysFlushed_)
            scene_->FlushDestroyed();
    }
    void RunLateTicks() {
        lateTicksBegun_ = true;
        scene_->RunLateTicks(deltaSeconds_);
    }
    void FlushDestroyed() {
        destroysFlushed_ = true;
        scene_->FlushDestroyed();
    }

  private:
    Scene* scene_;
    float deltaSeconds_;
    bool lateTicksBegun_ = false;
    bool destroysFlushed_ = false;
};

// Wall-clock time between the marks of one frame; reads no clock when profiling is off.
class PhaseTimer {
  public:
    explicit PhaseTimer(bool on) : on_(on) {
        if (on_)
            last_ = std::chrono::steady_clock::now();
    }
    // Nanoseconds since the previous mark.
    std::int64_t Mark() {
        if (!on_)
            return 0;
        const auto now = std::chrono::steady_clock::now();
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_);
        last_ = now;
        return elapsed.count();
    }

  private:
    bool on_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

void Runtime::StepFrame(std::int64_t frameNanoseconds) {
    clock_.deltaNs_ = frameNanoseconds;
    clock_.timeNs_ += frameNanoseconds;
    ++clock_.frameCount_;
    const float deltaSeconds = clock_.DeltaTime();
    FrameEndScope frameEnd(*scene_, deltaSeconds);
    FrameProfile profile;
    PhaseTimer timer(profiling_);

    if (input_ != nullptr)
        input_->Update(clock_);
    mainQueue_.Drain();
    profile.inputNs = timer.Mark();

    accumulatorNs_ += frameNanoseconds;
    const std::int64_t stepNs = clock_.physicsStepNs_;
    const float stepSeconds = clock_.PhysicsStepSeconds();
    int steps = 0;
    while (accumulatorNs_ >= stepNs && steps < settings_.maxPhysicsStepsPerFrame) {
        // A step counts as taken even when a hook in it throws, so the world is never stepped
        // twice for one step of the clock.
        struct StepTaken {
            Runtime& runtime;
            std::int64_t stepNs;
            ~StepTaken() {
                runtime.clock_.physicsTimeNs_ += stepNs;
                runtime.accumulatorNs_ -= stepNs;
            }
        } taken{*this, stepNs};
        scene_->RunPhysicsSteps(stepSeconds);
        if (physics_ != nullptr)
            physics_->StepPhysics(stepSeconds);
        ++steps;
    }
    if (accumulatorNs_ >= stepNs)
        accumulatorNs_ %= stepNs;
    profile.physicsNs = timer.Mark();
    profile.physicsSteps = steps;

    scene_->RunFirstFrames();
    scene_->RunTicks(deltaSeconds);
    profile.ticksNs = timer.Mark();

    if (tweens_ != nullptr)
        tweens_->Update(clock_);
    if (routines_ != nullptr)
        routines_->Update(clock_);
    profile.tweensAndRoutinesNs = timer.Mark();

    frameEnd.RunLateTicks();
    profile.lateTicksNs = timer.Mark();
    frameEnd.FlushDestroyed();
    profile.destroysNs = timer.Mark();

    if (profiling_) {
        profile.frame = clock_.frameCount_;
        profile.totalNs = profile.inputNs + profile.physicsNs + profile.ticksNs +
                          profile.tweensAndRoutinesNs + profile.lateTicksNs + profile.destroysNs;
        profile.counters = GatherCounters();
        const std::int64_t rayCastTotal = profile.counters.rayCasts;
        profile.counters.rayCasts = rayCastTotal - rayCastTotal_;
        rayCastTotal_ = rayCastTotal;
        profile_ = profile;
    }
}

void Runtime::SetProfiling(bool on) {
    if (on && !profiling_)
        rayCastTotal_ = GatherCounters().rayCasts;  // the first profile counts from here
    profiling_ = on;
}

FrameCounters Runtime::GatherCounters() const {
    FrameCounters counters;
    counters.objects = static_cast<std::int64_t>(scene_->ObjectCount());
    if (input_ != nullptr)
        input_->AddCounters(counters);
    if (physics_ != nullptr)
        physics_->AddCounters(counters);
    if (tweens_ != nullptr)
        tweens_->AddCounters(counters);
    if (routines_ != nullptr)
        routines_->AddCounters(counters);
    return counters;
}

}  // namespace platform
