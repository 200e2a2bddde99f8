#include <gtest/gtest.h>

#include <chrono>

#include "app/window/FramePacer.h"

namespace {

using Clock = FramePacer::Clock;
using std::chrono::microseconds;

// A browser calling at its display's rate plays one game frame per 1/60 s, whatever the rate
// (a 30 Hz display can only give every call a frame).
TEST(FramePacer, PlaysSixtyFramesASecondAtAnyDisplayRate) {
    struct Case {
        double displayHz;
        int expectedFrames;  // in one second of calls
    };
    for (const Case c : {Case{60.0, 60}, Case{59.94, 60}, Case{90.0, 60}, Case{120.0, 60},
                         Case{144.0, 60}, Case{240.0, 60}, Case{30.0, 30}}) {
        const Clock::time_point start{};
        FramePacer pacer(1.0 / 60.0, start);
        int frames = 0;
        const auto period = microseconds(static_cast<long>(1e6 / c.displayHz));
        for (Clock::time_point now = start; now < start + std::chrono::seconds(1); now += period) {
            if (pacer.Due(now)) {
                pacer.Played(now);
                ++frames;
            }
        }
        EXPECT_NEAR(frames, c.expectedFrames, 1) << c.displayHz << " Hz";
    }
}

TEST(FramePacer, ALateFrameMovesTheScheduleInsteadOfCatchingUp) {
    const Clock::time_point start{};
    FramePacer pacer(1.0 / 60.0, start);
    pacer.Played(start);
    // Half a second lost (a hidden tab, a slow frame), 30 frames' worth: calls at that moment
    // play the late frame and no burst of the missed ones.
    const Clock::time_point late = start + std::chrono::milliseconds(500);
    int frames = 0;
    for (int call = 0; call < 40; ++call) {
        if (pacer.Due(late)) {
            pacer.Played(late);
            ++frames;
        }
    }
    EXPECT_LE(frames, 2);
    EXPECT_EQ(pacer.Deadline(), late + std::chrono::nanoseconds(16'666'666));
}

// A display's call that comes a little early still plays: a 60 Hz display's jitter does not
// drop frames.
TEST(FramePacer, ACallALittleEarlyStillPlays) {
    const Clock::time_point start{};
    FramePacer pacer(1.0 / 60.0, start);
    pacer.Played(start);
    EXPECT_TRUE(pacer.Due(start + microseconds(16667) - FramePacer::kSlack));
    EXPECT_FALSE(pacer.Due(start + microseconds(16667) - FramePacer::kSlack - microseconds(100)));
}

}  // namespace
