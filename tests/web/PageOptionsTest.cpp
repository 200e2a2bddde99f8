/*
 * Checks how ReadPageOptions turns the options passed to the web page into PlayOptions, given the
 * files the page has chosen for itself. An empty return means success; otherwise the string is the
 * message to show. The tests cover the allowed options, the defaults, and the refusals that keep a
 * run to its own files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/web/PageOptions.h"

namespace {

// In the order assets folder, store, trace, as the checks below read them back.
const PageFiles kFiles{"/assets", "/save/runner.db", "/run/trace.jsonl"};

TEST(PageOptions, TheAllowedOptionsComeThroughOnTopOfThePagesOwnFiles) {
    PlayOptions options;
    // --levels takes names up to the next option, so both files end up in the one list.
    ASSERT_EQ(ReadPageOptions(
                  {"--bot", "--seed", "7", "--seconds", "12", "--levels", "Levels/TwinPeaks.json",
                   "Levels/RedRush.json", "--script", "Scripts/demo.json", "--locale", "de_DE"},
                  kFiles, options),
              "");
    EXPECT_TRUE(options.bot);
    EXPECT_EQ(options.seed, 7u);
    EXPECT_TRUE(options.seedGiven);
    EXPECT_EQ(options.seconds, 12.0);
    EXPECT_TRUE(options.secondsGiven);
    EXPECT_EQ(options.levels,
              (std::vector<std::string>{"Levels/TwinPeaks.json", "Levels/RedRush.json"}));
    // The script comes back joined to the assets folder, while the levels stay relative as passed.
    EXPECT_EQ(options.script, "/assets/Scripts/demo.json");
    EXPECT_EQ(options.locale, "de_DE");
    EXPECT_EQ(options.assets, "/assets");
    EXPECT_EQ(options.store, "/save/runner.db");
    EXPECT_EQ(options.trace, "/run/trace.jsonl");
    EXPECT_TRUE(options.window);
    EXPECT_FALSE(options.workerThreads);
}

TEST(PageOptions, NothingPassedIsAnEndlessRunInTheDevicesCultureAndTime) {
    PlayOptions options;
    ASSERT_EQ(ReadPageOptions({}, kFiles, options), "");
    EXPECT_FALSE(options.bot);
    EXPECT_FALSE(options.secondsGiven);  // a window run without --seconds has no end
    EXPECT_EQ(options.locale, "");       // the device's
    EXPECT_FALSE(options.timeOfDayGiven);
    EXPECT_EQ(options.timeOfDay.size(), 8u);  // the device's clock, HH:MM:SS
    EXPECT_EQ(options.scene, PlayOptions{}.scene);
}

// Whatever the address says, the page's run writes only its own store and trace and reads only
// the packaged assets.
TEST(PageOptions, RefusesWhatWouldChangeThePagesFilesOrLeaveTheAssets) {
    struct Case {
        std::vector<std::string> passed;
        std::string inMessage;
    };
    // --scene is refused even with a path inside the assets, because the option itself isn't
    // allowed. "Levels/../../x" goes down one folder and up two, so it ends outside.
    const Case cases[] = {
        {{"--store", "/tmp/other.db"}, "only --bot"},
        {{"--trace", "-"}, "only --bot"},
        {{"--record", "/save/x.json"}, "only --bot"},
        {{"--scene", "Levels/TwinPeaks.json"}, "only --bot"},
        {{"--window"}, "only --bot"},
        {{"--profile"}, "only --bot"},
        {{"--levels", "../save/runner.db"}, "--levels ../save/runner.db is not a path inside"},
        {{"--levels", "Levels/../../x"}, "--levels Levels/../../x is not a path inside"},
        {{"--levels", "/etc/passwd"}, "--levels /etc/passwd is not a path inside"},
        {{"--script", "/save/runner.db"}, "--script /save/runner.db is not a path inside"},
        {{"--script", ".."}, "--script .. is not a path inside"},
        {{"--seed", "many"}, "--seed"},
        {{"--unknown"}, "--unknown"},
    };
    for (const Case& c : cases) {
        PlayOptions options;
        const std::string problem = ReadPageOptions(c.passed, kFiles, options);
        EXPECT_NE(problem.find(c.inMessage), std::string::npos)
            << c.passed.front() << ": " << problem;
        // rfind from position 0 can match only at the start, so this checks the message's prefix.
        EXPECT_EQ(problem.rfind("the page's options: ", 0), 0u) << problem;
    }
}

// A search for ".." anywhere in the text would refuse this name; only a whole path part of ".."
// leads upwards.
TEST(PageOptions, ANameWithDotsThatIsNoParentFolderIsInside) {
    PlayOptions options;
    EXPECT_EQ(ReadPageOptions({"--levels", "Levels/..x.json"}, kFiles, options), "");
}

}  // namespace
