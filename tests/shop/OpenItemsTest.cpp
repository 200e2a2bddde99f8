#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shop/OpenItems.h"

namespace {

struct ParseCase {
    const char* stored;
    std::vector<int> entries;
    std::size_t skipped;
};

// What the shop keeps of a stored list: only decimal indices 0 to 8, each once, in stored order.
TEST(OpenItemsTest, ParseKeepsTheShopsOwnEntriesAndSkipsEverythingElse) {
    const ParseCase cases[] = {
        {"0", {0}, 0},
        {"0,4,1,7", {0, 4, 1, 7}, 0},
        {"0,1,2,3,4,5,6,7,8", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {"", {0}, 1},                        // an emptied key reads as its default
        {"0,x,3", {0, 3}, 1},                // not a number
        {"0,9,-1,3", {0, 3}, 2},             // outside the slots
        {"0,,3,", {0, 3}, 2},                // empty entries
        {"0, 3,3 ,+3,0x3", {0}, 4},          // spaces, signs and prefixes are not decimal indices
        {"0,3,3,0", {0, 3}, 2},              // a repeated index would count twice in the price
        {"0,99999999999999999999", {0}, 1},  // too long for an int
        {"4,0", {4, 0}, 0},                  // order is kept as stored
        {"garbage", {0}, 1},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
        const OpenItems items = OpenItems::Parse(c.stored);
        EXPECT_EQ(items.Entries(), c.entries);
        EXPECT_EQ(items.SkippedCount(), c.skipped);
    }
}

TEST(OpenItemsTest, SkippedEntriesNameTheirPositionAndKeepOnlyAFewShortCopies) {
    const std::string longEntry(100, 'z');
    const OpenItems items = OpenItems::Parse("0,a,b," + longEntry + ",c,d");
    EXPECT_EQ(items.SkippedCount(), 5u);
    ASSERT_EQ(items.SkippedEntries().size(), OpenItems::kSkippedEntriesKept);
    EXPECT_EQ(items.SkippedEntries()[0].position, 2u);
    EXPECT_EQ(items.SkippedEntries()[0].entry, "a");
    EXPECT_EQ(items.SkippedEntries()[2].position, 4u);
    EXPECT_EQ(items.SkippedEntries()[2].entry, longEntry.substr(0, OpenItems::kSkippedEntryChars));
}

TEST(OpenItemsTest, TextJoinsTheEntriesAsTheShopStoresThem) {
    OpenItems items = OpenItems::Parse("0,x,5");
    items.Append(2);
    EXPECT_EQ(items.Text(), "0,5,2");
    EXPECT_EQ(OpenItems::Parse("0").Text(), "0");
}

}  // namespace
