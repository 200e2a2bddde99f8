#pragma once

#include <cstdint>

namespace platform {

// How many things the frame ran over. Each engine system adds its own counts
// (FrameSystem::AddCounters); the runtime adds the scene's objects.
struct FrameCounters {
    std::int64_t objects = 0;    // live objects in the scene
    std::int64_t bodies = 0;     // rigid bodies registered with the physics world
    std::int64_t colliders = 0;  // colliders registered with the physics world
    std::int64_t tweens = 0;     // outermost sequences and standalone tweens playing or waiting
    std::int64_t routines = 0;   // routines that may still resume
    // Ray casts made since the previous frame's profile: during this frame, and between the
    // two frames. Systems report their running total; the runtime takes the difference.
    std::int64_t rayCasts = 0;
};

// Where one frame's time went: wall-clock nanoseconds of each phase of Runtime::StepFrame, in
// frame order, and the counts at the frame's end. Measured only while the runtime's profiling is
// on (Runtime::SetProfiling); the times depend on the machine, the counts only on the run.
struct FrameProfile {
    std::int64_t frame = 0;      // Clock::FrameCount() of the frame measured; 0 before any
    std::int64_t inputNs = 0;    // input sampled, main-thread queue drained
    std::int64_t physicsNs = 0;  // every physics step: hooks, the world's step, trigger calls
    std::int64_t ticksNs = 0;    // first-frame hooks and frame ticks
    std::int64_t tweensAndRoutinesNs = 0;
    std::int64_t lateTicksNs = 0;
    std::int64_t destroysNs = 0;
    std::int64_t totalNs = 0;  // the sum of the phases
    int physicsSteps = 0;
    FrameCounters counters;
};

}  // namespace platform
