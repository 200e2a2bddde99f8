// The ad unit ids read from the assets folder's settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ads/AdUnitSettings.h"

namespace {

namespace fs = std::filesystem;

// Writes small settings files into a temporary folder, loads each one, and compares the two ids
// and the error list with a table row. A second test loads the game's real assets folder, so a bad
// edit to the shipped ids fails here.
TEST(AdUnitSettings, ReadsBothIdsAndLeavesABrokenOneEmptyWithoutRepeatingItsValue) {
    struct Case {
        const char* name;
        const char* file;  // null: no settings file
        const char* rewarded;
        const char* interstitial;
        const char* errorHas;  // null: no error
    };
    const Case cases[] = {
        {"both",
         R"({"adUnits": {"rewarded": "pub-7/1000000001", "interstitial": "pub-7/1000000002"}})",
         "pub-7/1000000001", "pub-7/1000000002", nullptr},
        {"nine digits",
         R"({"adUnits": {"rewarded": "pub-7/100000000", "interstitial": "pub-7/1000000002"}})", "",
         "pub-7/1000000002", "adUnits.rewarded"},
        {"not a text", R"({"adUnits": {"rewarded": "pub-7/1000000001", "interstitial": 5}})",
         "pub-7/1000000001", "", "adUnits.interstitial"},
        {"not JSON", "{\"adUnits\":", "", "", "not valid JSON"},
        {"no file", nullptr, "", "", "cannot open the file"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const fs::path folder =
            fs::temp_directory_path() / ("ad-unit-settings-" + std::string(row.name));
        // A failed ASSERT below returns before the cleanup at the loop's end, so a folder left by
        // an earlier run is cleared first.
        fs::remove_all(folder);
        fs::create_directories(folder / "Settings");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Load reads it.
        if (row.file != nullptr)
            std::ofstream(folder / AdUnitSettings::kAdSettingsPath) << row.file;

        const AdUnitSettings::Result result = AdUnitSettings::Load(folder);
        EXPECT_EQ(result.ids.rewarded, row.rewarded);
        EXPECT_EQ(result.ids.interstitial, row.interstitial);
        if (row.errorHas == nullptr) {
            EXPECT_TRUE(result.errors.empty());
        } else {
            // Stops the test before errors[0] could index an empty list. A file that cannot be
            // read at all still gives one error, not one per id.
            ASSERT_EQ(result.errors.size(), 1u);
            EXPECT_NE(result.errors[0].find("Ads.json"), std::string::npos) << result.errors[0];
            EXPECT_NE(result.errors[0].find(row.errorHas), std::string::npos) << result.errors[0];
            // These nine digits also begin 1000000001, so quoting either the broken id or the
            // valid rewarded one fails.
            EXPECT_EQ(result.errors[0].find("100000000"), std::string::npos) << result.errors[0];
        }
        fs::remove_all(folder);
    }
}

// The game's own settings file holds ids of the network's form.
TEST(AdUnitSettings, TheShippedSettingsAreValid) {
    const AdUnitSettings::Result result = AdUnitSettings::Load(RUNNER_ASSETS_DIR);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_FALSE(result.ids.rewarded.empty());
    EXPECT_FALSE(result.ids.interstitial.empty());
    // One id pasted into both fields would pass the checks above.
    EXPECT_NE(result.ids.rewarded, result.ids.interstitial);
}

}  // namespace
