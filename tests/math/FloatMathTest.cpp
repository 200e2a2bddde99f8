#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/math/FloatMath.h"

namespace platform {
namespace {

// Every quadrant, both signs and the multiples of pi/2 come out as the double-precision library
// rounded once to float (the correctly rounded value but for a rare tie).
TEST(FloatMath, SinCosAndTanMatchTheDoubleLibraryRoundedToFloat) {
    int checked = 0;
    for (float x = -4000.0f; x <= 4000.0f; x += 0.0137f) {
        ASSERT_EQ(Sin(x), static_cast<float>(std::sin(static_cast<double>(x)))) << x;
        ASSERT_EQ(Cos(x), static_cast<float>(std::cos(static_cast<double>(x)))) << x;
        ASSERT_EQ(Tan(x), static_cast<float>(std::tan(static_cast<double>(x)))) << x;
        ++checked;
    }
    EXPECT_GT(checked, 500000);
    constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
    for (int k = -8; k <= 8; ++k) {
        const float x = static_cast<float>(k) * kHalfPi;
        EXPECT_EQ(Sin(x), static_cast<float>(std::sin(static_cast<double>(x)))) << k;
        EXPECT_EQ(Cos(x), static_cast<float>(std::cos(static_cast<double>(x)))) << k;
    }
}

TEST(FloatMath, SignedZeroLargeAnglesAndNonNumbers) {
    EXPECT_TRUE(std::signbit(Sin(-0.0f)));
    EXPECT_EQ(Sin(-0.0f), 0.0f);
    EXPECT_EQ(Cos(0.0f), 1.0f);
    EXPECT_EQ(Tan(0.0f), 0.0f);
    // Tiny angles: sin x = tan x = x.
    EXPECT_EQ(Sin(1e-20f), 1e-20f);
    EXPECT_EQ(Tan(-1e-20f), -1e-20f);
    // Past the reduction's range the library answers.
    EXPECT_EQ(Sin(3.0e7f), static_cast<float>(std::sin(3.0e7)));
    EXPECT_TRUE(std::isnan(Sin(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(Cos(std::numeric_limits<float>::infinity())));
}

}  // namespace
}  // namespace platform
