/*
 * Tests the choice of which shown frames step the game, and a bounded history of frame profiles.
 * Pattern turns successive TakeFrame calls into a string that can be compared at a glance, while
 * Profile builds records with known times for the history.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/loop/DevControls.h"
#include "platform/loop/FrameProfileHistory.h"

namespace platform {
namespace {

// Which of `shown` shown frames step a game frame, as a string of 1s and 0s.
std::string Pattern(DevControls& controls, int shown) {
    std::string taken;
    // Each call may change the controls, so a later Pattern call carries on from the state this
    // one leaves.
    for (int i = 0; i < shown; ++i)
        taken += controls.TakeFrame() ? '1' : '0';
    return taken;
}

TEST(DevControls, PauseStepAndSlowMotionChooseTheShownFramesThatStep) {
    DevControls controls;
    EXPECT_EQ(Pattern(controls, 4), "1111");

    controls.paused = true;
    EXPECT_EQ(Pattern(controls, 3), "000");
    controls.stepOne = true;
    EXPECT_EQ(Pattern(controls, 3), "100");  // one frame, then paused again
    EXPECT_FALSE(controls.stepOne);

    controls.paused = false;
    controls.stepOne = true;  // asked for while running: simply spent
    controls.slowMotion = 0.25f;
    // At 0.25 one shown frame in four steps, here the fourth and the eighth; the spent request
    // adds no extra 1.
    EXPECT_EQ(Pattern(controls, 8), "00010001");
    EXPECT_FALSE(controls.stepOne);

    struct Case {
        float slowMotion;
        int framesIn100;
    };
    // Zero and negative speeds still give 5 steps in 100, so the game never stands still; 4.0 and
    // NAN give full speed.
    for (const Case& test : {Case{0.1f, 10}, Case{0.5f, 50}, Case{0.0f, 5}, Case{-3.0f, 5},
                             Case{4.0f, 100}, Case{NAN, 100}}) {
        DevControls fresh;
        fresh.slowMotion = test.slowMotion;
        const std::string taken = Pattern(fresh, 100);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), '1'), test.framesIn100) << test.slowMotion;
    }
}

FrameProfile Profile(std::int64_t frame, std::int64_t physicsNs) {
    FrameProfile profile;
    profile.frame = frame;
    profile.physicsNs = physicsNs;
    // The total is 1 ms above physics, so the two phases can be told apart.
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
    // Frame 1 has the larger total, 2 ms + 1 ms; the ignored repeat would have made it 8.
    EXPECT_FLOAT_EQ(history.MaxMilliseconds(kFramePhases[6]), 3.0f);

    history.Add(Profile(3, 3'000'000));
    history.Add(Profile(4, 1'000'000));  // pushes frame 1 out
    EXPECT_EQ(history.Size(), 3u);
    EXPECT_EQ(history.At(0).frame, 2);
    EXPECT_EQ(history.Newest().frame, 4);
    // Frames 2, 3 and 4 hold 0.5, 3 and 1 ms.
    EXPECT_FLOAT_EQ(history.MaxMilliseconds(physics), 3.0f);
    history.Clear();
    EXPECT_EQ(history.Size(), 0u);
}

}  // namespace
}  // namespace platform
