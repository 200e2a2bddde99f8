/*
 * Sums the runtime's per-frame timings and writes their means to the trace whenever game time
 * enters another whole second. Profiling is on from construction to destruction, and both the
 * trace and the runtime are held by plain pointer, so they must outlive the object. AfterFrame
 * adds up one completed frame and watches the clock; Write divides by the frames summed and starts
 * the sums again.
 */
#include "app/runner/ProfileTrace.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/runner/TraceWriter.h"
#include "platform/loop/Clock.h"
#include "platform/loop/Runtime.h"

namespace {

// Microseconds to a tenth, from a total over `frames` frames.
double MeanMicroseconds(std::int64_t totalNs, std::int64_t frames) {
    // At least one frame is assumed, so an empty total gives 0 instead of a division by zero.
    const double meanNs =
        static_cast<double>(totalNs) / static_cast<double>(std::max<std::int64_t>(frames, 1));
    // For example 1234567 ns over 60 frames is a mean of about 20576 ns, which becomes 205.76,
    // then 206, then 20.6 microseconds.
    return std::round(meanNs / 100.0) / 10.0;
}

}  // namespace

ProfileTrace::ProfileTrace(TraceWriter& trace, platform::Runtime& runtime)
    : trace_(&trace), runtime_(&runtime) {
    runtime.SetProfiling(true);
    // Start from the clock's present second, or a runtime already past its first second would
    // cause a line after a single frame.
    second_ = runtime.GetClock().TimeNanoseconds() / platform::Clock::kNanosecondsPerSecond;
}

ProfileTrace::~ProfileTrace() {
    runtime_->SetProfiling(false);
}

void ProfileTrace::AfterFrame() {
    const platform::FrameProfile& frame = runtime_->LastProfile();
    if (frame.frame != runtime_->GetClock().FrameCount())
        return;  // the frame did not complete
    ++frames_;
    sum_.inputNs += frame.inputNs;
    sum_.physicsNs += frame.physicsNs;
    sum_.ticksNs += frame.ticksNs;
    sum_.tweensAndRoutinesNs += frame.tweensAndRoutinesNs;
    sum_.lateTicksNs += frame.lateTicksNs;
    sum_.destroysNs += frame.destroysNs;
    sum_.totalNs += frame.totalNs;
    sum_.physicsSteps += frame.physicsSteps;
    sum_.counters.rayCasts += frame.counters.rayCasts;
    longestFrameNs_ = std::max(longestFrameNs_, frame.totalNs);

    // The frame that crosses into the new second is already in the sums, so it counts towards the
    // line written now.
    const std::int64_t second =
        runtime_->GetClock().TimeNanoseconds() / platform::Clock::kNanosecondsPerSecond;
    if (second != second_) {
        second_ = second;
        Write();
    }
}

void ProfileTrace::Write() {
    // These counts are levels, not amounts, so they come from the latest frame and are not
    // averaged.
    const platform::FrameCounters& counters = runtime_->LastProfile().counters;
    nlohmann::ordered_json phases = {
        {"input", MeanMicroseconds(sum_.inputNs, frames_)},
        {"physics", MeanMicroseconds(sum_.physicsNs, frames_)},
        {"ticks", MeanMicroseconds(sum_.ticksNs, frames_)},
        {"tweens_routines", MeanMicroseconds(sum_.tweensAndRoutinesNs, frames_)},
        {"late_ticks", MeanMicroseconds(sum_.lateTicksNs, frames_)},
        {"destroys", MeanMicroseconds(sum_.destroysNs, frames_)},
        {"frame", MeanMicroseconds(sum_.totalNs, frames_)},
    };
    trace_->Write("profile", {{"frames", frames_},
                              {"mean_us", std::move(phases)},
                              {"longest_frame_us", MeanMicroseconds(longestFrameNs_, 1)},
                              {"physics_steps", sum_.physicsSteps},
                              {"ray_casts", sum_.counters.rayCasts},
                              {"objects", counters.objects},
                              {"bodies", counters.bodies},
                              {"colliders", counters.colliders},
                              {"tweens", counters.tweens},
                              {"routines", counters.routines}});
    // Cleared together, since the next means divide the new sums by the new frame count.
    frames_ = 0;
    sum_ = {};
    longestFrameNs_ = 0;
}
