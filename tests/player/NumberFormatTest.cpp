#include <gtest/gtest.h>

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
    platform::NumberText::SetDecimalSeparatorOverride("");
}

TEST(NumberText, FloatsInTheGeneralSingleFormat) {
    EXPECT_EQ(platform::NumberText::Float(3.0f), "3");
    EXPECT_EQ(platform::NumberText::Float(7.5f), "7.5");
    EXPECT_EQ(platform::NumberText::Float(10.0f / 3.0f), "3.333333");
    EXPECT_EQ(platform::NumberText::Float(1.25f), "1.25");
    EXPECT_EQ(platform::NumberText::Float(2.0f * (1.25f * 3.0f)), "7.5");
    EXPECT_EQ(platform::NumberText::Float(11.0f), "11");
}

}  // namespace
