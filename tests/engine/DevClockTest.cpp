#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/loop/DevControls.h"
#include "platform/loop/FrameProfileHistory.h"

namespace platform {
namespace {

constexpr std::int64_t kFrameNs = 16'666'667;

TEST(DevControls, PauseStepAndSlowMotionSetTheFrameToStep) {
    DevControls controls;
    EXPECT_EQ(controls.NextFrameNanoseconds(kFrameNs, kFrameNs), kFrameNs);
    EXPECT_EQ(controls.NextFrameNanoseconds(0, kFrameNs), 0);

    controls.paused = true;
    EXPECT_EQ(controls.NextFrameNanoseconds(kFrameNs, kFrameNs), 0);
    controls.stepOne = true;
    EXPECT_EQ(controls.NextFrameNanoseconds(50'000'000, kFrameNs), kFrameNs);  // one own frame
    EXPECT_FALSE(controls.stepOne);
    EXPECT_EQ(controls.NextFrameNanoseconds(kFrameNs, kFrameNs), 0);

    controls.paused = false;
    controls.stepOne = true;  // a step asked for while running is simply spent
    controls.slowMotion = 0.25f;
    EXPECT_EQ(controls.NextFrameNanoseconds(40'000'000, kFrameNs), 10'000'000);
    EXPECT_FALSE(controls.stepOne);

    struct Case {
        float slowMotion;
        std::int64_t expected;
    };
    for (const Case& test : {Case{0.0f, 2'000'000}, Case{-3.0f, 2'000'000}, Case{4.0f, 40'000'000},
                             Case{NAN, 40'000'000}}) {
        controls.slowMotion = test.slowMotion;
        EXPECT_EQ(controls.NextFrameNanoseconds(40'000'000, kFrameNs), test.expected)
            << test.slowMotion;
    }
    controls.slowMotion = DevControls::kMinSlowMotion;
    EXPECT_EQ(controls.NextFrameNanoseconds(1, kFrameNs), 1);  // never a frame of nothing
}

FrameProfile Profile(std::int64_t frame, std::int64_t physicsNs) {
    FrameProfile profile;
    profile.frame = frame;
    profile.physicsNs = physicsNs;
    profile.totalNs = physicsNs + 1'000'000;
    return profile;
}

TEST(FrameProfileHistory, KeepsTheLastFramesOnceEachOldestFirst) {
    FrameProfileHistory history(3);
    const FramePhase& physics = kFramePhases[1];
    ASSERT_STREQ(physics.name, "physics");
    EXPECT_EQ(history.MaxMilliseconds(physics), 0.0f);

    history.Add(Profile(0, 9'000'000));  // no frame measured yet
    history.Add(Profile(1, 2'000'000));
    history.Add(Profile(1, 7'000'000));  // the loop did not step: the same frame again
    history.Add(Profile(2, 500'000));
    EXPECT_EQ(history.Size(), 2u);
    EXPECT_FLOAT_EQ(history.Milliseconds(0, physics), 2.0f);
    EXPECT_FLOAT_EQ(history.MaxMilliseconds(kFramePhases[6]), 3.0f);

    history.Add(Profile(3, 3'000'000));
    history.Add(Profile(4, 1'000'000));  // pushes frame 1 out
    EXPECT_EQ(history.Size(), 3u);
    EXPECT_EQ(history.At(0).frame, 2);
    EXPECT_EQ(history.Newest().frame, 4);
    EXPECT_FLOAT_EQ(history.MaxMilliseconds(physics), 3.0f);
    history.Clear();
    EXPECT_EQ(history.Size(), 0u);
}

}  // namespace
}  // namespace platform
