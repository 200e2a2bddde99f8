#include "platform/loop/Runtime.h"

#include <cassert>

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

void Runtime::StepFrame(std::int64_t frameNanoseconds) {
    clock_.deltaNs_ = frameNanoseconds;
    clock_.timeNs_ += frameNanoseconds;
    ++clock_.frameCount_;
    const float deltaSeconds = clock_.DeltaTime();

    if (input_ != nullptr)
        input_->Update(clock_);
    mainQueue_.Drain();

    accumulatorNs_ += frameNanoseconds;
    const std::int64_t stepNs = clock_.physicsStepNs_;
    const float stepSeconds = clock_.PhysicsStepSeconds();
    int steps = 0;
    while (accumulatorNs_ >= stepNs && steps < settings_.maxPhysicsStepsPerFrame) {
        scene_->RunPhysicsSteps(stepSeconds);
        if (physics_ != nullptr)
            physics_->StepPhysics(stepSeconds);
        clock_.physicsTimeNs_ += stepNs;
        accumulatorNs_ -= stepNs;
        ++steps;
    }
    if (accumulatorNs_ >= stepNs)
        accumulatorNs_ %= stepNs;

    scene_->RunFirstFrames();
    scene_->RunTicks(deltaSeconds);

    if (tweens_ != nullptr)
        tweens_->Update(clock_);
    if (routines_ != nullptr)
        routines_->Update(clock_);

    scene_->RunLateTicks(deltaSeconds);
    scene_->FlushDestroyed();
}

}  // namespace platform
