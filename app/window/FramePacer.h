#pragma once

#include <chrono>

// When a window plays its next frame: one game frame of the fixed length per drawn frame, 60 a
// second. A frame that comes late moves the schedule instead of rushing to catch up, so a slow
// machine plays slower rather than skipping frames (a recording replays exactly either way).
//
// The SDL window sleeps until Deadline() after each frame; the page, called by the browser at
// its display's rate (60, 90, 120 a second...), plays only the calls that are Due.
class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(double frameSeconds, Clock::time_point start = Clock::now());

    // Whether a frame may be played at `now`: once its deadline is less than kSlack ahead (a
    // display's frame may come a little early; with a 60 Hz display every call is due).
    bool Due(Clock::time_point now) const { return now + kSlack >= deadline_; }
    // A frame was played at `now`: the next one is due a frame length after this one's
    // deadline, or at `now` if that is already past.
    void Played(Clock::time_point now);
    Clock::time_point Deadline() const { return deadline_; }

    static constexpr Clock::duration kSlack = std::chrono::milliseconds(4);

  private:
    Clock::duration frameLength_;
    Clock::time_point deadline_;
};
