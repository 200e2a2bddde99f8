// The `runner bench` summary on the game's own assets, kept short: every real level gets its
// row, and so do the frame, tween, level-change, background-load and memory figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/runner/BenchCommand.h"

namespace {

namespace fs = std::filesystem;

// The search resumes one character past each match, so overlapping matches count too: "aa" in
// "aaa" gives 2.
int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The other options keep their defaults; a test that needs particular levels sets them on the copy
// it receives.
BenchOptions ShortBench() {
    BenchOptions options;
    options.assets = RUNNER_ASSETS_DIR;
    options.seconds = 1.0;
    options.frames = 10;
    return options;
}

TEST(RunnerBench, PrintsARowForEveryRealLevelAndEveryFigure) {
    testing::internal::CaptureStdout();
    const int status = RunBench(ShortBench());
    const std::string table = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0) << table;
    int levels = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(RUNNER_ASSETS_DIR) / "Levels")) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match at the very start alone, so this is a starts-with test:
        // levels whose names begin with Generated are not checked for a row.
        if (entry.path().extension() == ".json" && name.rfind("Generated", 0) != 0) {
            ++levels;
            // The closing " |" ties the name to the end of its cell. A count of exactly one
            // catches a missing row and a repeated one alike.
            EXPECT_EQ(CountOf(table, "game seconds per wall second, Levels/" + name + " |"), 1)
                << name;
        }
    }
    // Without this, a folder with no matching level would pass with nothing checked.
    EXPECT_GT(levels, 0);
    for (const char* figure :
         {"| frame, Levels/", "| frame / flat distance loop", "| tween creations per second |",
          "| tween update, standalone move |", "| tween update, move in a sequence |",
          "| level change from the preloaded asset", "| main-thread stall during a background load",
          "| peak memory |"}) {
        EXPECT_EQ(CountOf(table, figure), 1) << figure << "\n" << table;
    }
}

// Whether it is a level to play or one to measure frames on.
TEST(RunnerBench, ALevelThatDoesNotLoadStopsTheBenchWithItsName) {
    for (const bool played : {true, false}) {
        BenchOptions options = ShortBench();
        // A real level to play keeps the second round about the frame level alone; in the first
        // round the next assignment replaces it.
        options.levels = {"Levels/GreenMeadow.json"};
        (played ? options.levels : options.frameLevels) = {"Levels/NoSuchLevel.json"};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = RunBench(options);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string table = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 2) << played;
        EXPECT_NE(errors.find("Levels/NoSuchLevel.json"), std::string::npos) << errors;
        EXPECT_EQ(table.find("| frame, Levels/NoSuchLevel.json"), std::string::npos) << table;
    }
}

}  // namespace
