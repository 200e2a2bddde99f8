/*
 * Uses the shared_ptr count as a probe for who owns a callback's capture through construction,
 * move, call and move assignment, and checks that empty sources give empty callbacks that may
 * still be called.
 */
#include "platform/tween/TweenCallback.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace platform {
namespace {

TEST(TweenCallback, SmallAndLargeCapturesRunAndAreReleasedOnce) {
    auto counter = std::make_shared<int>(0);
    std::array<char, 2 * TweenCallback::kInlineBytes> padding{};  // forces the heap path
    {
        TweenCallback small = [counter] { ++*counter; };
        TweenCallback large = [counter, padding] { *counter += 10 + padding[0]; };
        TweenCallback moved = std::move(large);
        EXPECT_FALSE(static_cast<bool>(large));
        small();
        moved();
        large();  // empty after the move: does nothing
        // small adds 1, moved adds 10 plus a zero padding byte, and the emptied large adds
        // nothing, which gives 11.
        EXPECT_EQ(*counter, 11);
        // The three owners are counter itself, small and moved.
        EXPECT_EQ(counter.use_count(), 3);
        small = std::move(moved);  // releases the old small capture
        EXPECT_EQ(counter.use_count(), 2);
    }
    EXPECT_EQ(counter.use_count(), 1);
}

TEST(TweenCallback, EmptyFunctionsMakeEmptyCallbacks) {
    TweenCallback fromFunction = std::function<void()>{};
    void (*nullFunction)() = nullptr;
    TweenCallback fromPointer = nullFunction;
    EXPECT_FALSE(static_cast<bool>(fromFunction));
    EXPECT_FALSE(static_cast<bool>(fromPointer));
    fromFunction();
    fromPointer();
}

}  // namespace
}  // namespace platform
