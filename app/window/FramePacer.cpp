/*
 * Advances a deadline by one frame length per played frame, pulling it up to the present when
 * playing falls behind.
 */
#include "app/window/FramePacer.h"

FramePacer::FramePacer(double frameSeconds, Clock::time_point start)
    : frameLength_(
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frameSeconds))),
      deadline_(start) {}

void FramePacer::Played(Clock::time_point now) {
    deadline_ += frameLength_;
    if (deadline_ < now)
        deadline_ = now;
}
