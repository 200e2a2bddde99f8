/*
 * Pins down the exact texts that NumberFormat, NumberText and TimeOfDay produce, first from a
 * table of compact labels and then under different decimal separators and locales. The separator
 * override and the adopted locale outlast a single call, so the tests that change them also put
 * them back; the plain-number tests expect a point as separator.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/loop/TimeOfDay.h"
#include "platform/text/DeviceLocale.h"
#include "platform/text/NumberText.h"
#include "player/NumberFormat.h"

namespace {

struct CompactCase {
    int number;
    const char* text;
};

class FormatCompactTable : public ::testing::TestWithParam<CompactCase> {};

TEST_P(FormatCompactTable, GivesTheLabelText) {
    EXPECT_EQ(NumberFormat::FormatCompact(GetParam().number), GetParam().text);
}

// The suffix follows from the number before rounding, so 999'950 becomes 999.95 and then
// "1000.0K", not the next suffix. Halves round up: 1250 is exactly 1.25 and gives "1.3K". From
// 1'000'000 on, the fraction is cut: 2'500'000 gives "2.0B". Negative numbers stay unshortened.
INSTANTIATE_TEST_SUITE_P(
    Labels, FormatCompactTable,
    ::testing::Values(CompactCase{0, "0"}, CompactCase{999, "999"}, CompactCase{-5, "-5"},
                      CompactCase{-1'000'000, "-1000000"}, CompactCase{1000, "1.0K"},
                      CompactCase{1049, "1.0K"}, CompactCase{1050, "1.1K"},
                      CompactCase{1250, "1.3K"}, CompactCase{999'949, "999.9K"},
                      CompactCase{999'950, "1000.0K"}, CompactCase{999'999, "1000.0K"},
                      CompactCase{1'000'000, "1.0B"}, CompactCase{2'500'000, "2.0B"},
                      CompactCase{2'147'483'647, "2147.0B"}));

TEST(FormatCompact, UsesTheLocaleDecimalSeparator) {
    platform::NumberText::SetDecimalSeparatorOverride(",");
    EXPECT_EQ(NumberFormat::FormatCompact(1250), "1,3K");
    EXPECT_EQ(platform::NumberText::Float(7.5f), "7,5");
    // EXPECT_EQ carries on after a failure, so this line is reached even when a check above fails.
    platform::NumberText::SetDecimalSeparatorOverride("");
}

// The device culture itself, not an override: labels and time-of-day texts follow the locale the
// process adopts (the runner's --locale). tools/install-deps generates these locales.
TEST(DeviceCulture, LabelsAndTimesFollowTheAdoptedLocale) {
    // Declared before the first Adopt so that it also ends its life on the early return inside
    // GTEST_SKIP.
    const platform::DeviceLocale::Scope restore;
    // Adopt returns a problem text, and an empty one means success. A machine without the locale
    // skips the test instead of failing it.
    if (const std::string problem = platform::DeviceLocale::Adopt("de_DE.UTF-8"); !problem.empty())
        GTEST_SKIP() << problem << "; tools/install-deps generates it";
    EXPECT_EQ(NumberFormat::FormatCompact(1250), "1,3K");
    EXPECT_EQ(NumberFormat::FormatCompact(-5), "-5");
    EXPECT_EQ(platform::NumberText::Float(-7.5f), "-7,5");
    EXPECT_EQ(platform::TimeOfDay::Format(15 * 3600 + 4 * 60 + 5), "15:04:05");

    if (const std::string problem = platform::DeviceLocale::Adopt("en_US.UTF-8"); !problem.empty())
        GTEST_SKIP() << problem << "; tools/install-deps generates it";
    EXPECT_EQ(NumberFormat::FormatCompact(1250), "1.3K");
    EXPECT_EQ(platform::TimeOfDay::Format(15 * 3600 + 4 * 60 + 5), "03:04:05 PM");
    // Second 0 is midnight, which the 12-hour clock writes as 12, not 00.
    EXPECT_EQ(platform::TimeOfDay::Format(0), "12:00:00 AM");

    ASSERT_EQ(platform::DeviceLocale::Adopt("C"), "");
    EXPECT_EQ(platform::NumberText::Float(-7.5f), "-7.5");
    EXPECT_EQ(platform::TimeOfDay::Format(15 * 3600 + 4 * 60 + 5), "15:04:05");
    // An unknown name changes nothing.
    EXPECT_NE(platform::DeviceLocale::Adopt("xx_NOWHERE.UTF-8"), "");
    EXPECT_EQ(platform::DeviceLocale::NumericName(), "C");
}

TEST(NumberText, FloatsInTheGeneralSingleFormat) {
    EXPECT_EQ(platform::NumberText::Float(3.0f), "3");
    EXPECT_EQ(platform::NumberText::Float(7.5f), "7.5");
    // Seven significant digits in all, not seven decimals; trailing zeros and a bare point are
    // dropped, as "3" shows.
    EXPECT_EQ(platform::NumberText::Float(10.0f / 3.0f), "3.333333");
    EXPECT_EQ(platform::NumberText::Float(1.25f), "1.25");
    EXPECT_EQ(platform::NumberText::Float(2.0f * (1.25f * 3.0f)), "7.5");
    EXPECT_EQ(platform::NumberText::Float(11.0f), "11");
}

}  // namespace
