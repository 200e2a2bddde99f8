#pragma once

#include <cstdint>

#include "platform/loop/FrameProfile.h"

namespace platform {

class Clock;

// An engine system that the runtime advances at its fixed place in the frame.
class FrameSystem {
  public:
    virtual ~FrameSystem() = default;
    virtual void Update(const Clock& clock) = 0;
    // Adds what this system holds to the frame profile's counts (called only while profiling).
    virtual void AddCounters(FrameCounters& counters) const { (void)counters; }
};

// The physics world as the runtime drives it: one fixed step, then the trigger calls.
class PhysicsSystem {
  public:
    virtual ~PhysicsSystem() = default;
    // Advances the world by exactly one step of `stepSeconds` and delivers the enter and exit
    // calls of that step.
    virtual void StepPhysics(float stepSeconds) = 0;
    // Adds bodies, colliders and the running total of ray casts to the frame profile's counts.
    virtual void AddCounters(FrameCounters& counters) const { (void)counters; }
};

}  // namespace platform
