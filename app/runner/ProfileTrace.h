#pragma once

#include <cstdint>

#include "platform/loop/FrameProfile.h"

class TraceWriter;

namespace platform {
class Runtime;
}

// While it lives, the runtime profiles every frame, and once a second of game time a `profile`
// line goes into the trace: the frames of that second, their mean time per phase and their
// longest frame in microseconds, their physics steps and ray casts, and the other counts at the
// end of the second. The times depend on the machine, so a trace with profiles is not the same
// from run to run; the counts are.
class ProfileTrace {
  public:
    ProfileTrace(TraceWriter& trace, platform::Runtime& runtime);
    ProfileTrace(const ProfileTrace&) = delete;
    ProfileTrace& operator=(const ProfileTrace&) = delete;
    ~ProfileTrace();

    // Call after each frame.
    void AfterFrame();

  private:
    void Write();

    TraceWriter* trace_;
    platform::Runtime* runtime_;
    std::int64_t second_ = 0;  // whole seconds of game time at the last line
    std::int64_t frames_ = 0;
    platform::FrameProfile sum_;  // phase times, physics steps and ray casts summed
    std::int64_t longestFrameNs_ = 0;
};
