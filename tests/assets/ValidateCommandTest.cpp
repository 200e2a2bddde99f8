/*
 * Runs the validate command on files in an assets folder and checks its exit code and the exact
 * text on both output streams. The fixture writes one good and one bad file, and each test passes
 * a list of paths to Run and reads the captured streams afterwards. Success prints a summary to
 * out, while errors and the failure summary go to err.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "AssetsTestSupport.h"
#include "app/runner/ValidateCommand.h"

namespace platform::assets_test {
namespace {

class AssetsValidateCommand : public ::testing::Test {
  protected:
    AssetsValidateCommand() {
        RegisterTestComponents(registry);
        assets.Write("Levels/Good.json", R"({"name": "Good", "components": [{"type": "Label"}]})");
        // Two separate faults in one file, an unknown type and a number where text belongs, so a
        // run that stops at the first error would be noticed.
        assets.Write("Levels/Bad.json", R"({"name": "Bad", "components": [
            {"type": "Ghost"}, {"type": "Label", "fields": {"text": 3}}]})");
    }
    // Empties both streams first, so the text they hold afterwards comes from the latest call
    // alone.
    int Run(const std::vector<std::string>& files) {
        out.str("");
        err.str("");
        return runner::RunValidate(registry, assets.Root(), files, out, err);
    }

    TempAssets assets;
    ComponentRegistry registry;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(AssetsValidateCommand, GoodFilesPassWithOneOkLine) {
    // Relative to the assets folder, with or without ".json", or as a file path.
    const std::string absolute = (assets.Root() / "Levels/Good.json").string();
    EXPECT_EQ(Run({"Levels/Good.json", "Levels/Good", absolute}), 0);
    // The same file given in three spellings counts as three.
    EXPECT_EQ(out.str(), "OK: 3 files checked\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(AssetsValidateCommand, BrokenFilesPrintEveryErrorAndFail) {
    // Bad.json gives two error lines and Missing.json one, yet the summary counts files: 2 of 3.
    EXPECT_EQ(Run({"Levels/Good.json", "Levels/Bad.json", "Levels/Missing.json"}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(
        err.str(),
        "Levels/Bad.json: object \"Bad\", component Ghost: unknown component type \"Ghost\"\n"
        "Levels/Bad.json: object \"Bad\", component Label, field \"text\": expected a string, "
        "got 3\n"
        "Levels/Missing.json: asset \"Levels/Missing.json\" not found\n"
        "FAILED: 2 of 3 files broken\n");
}

TEST_F(AssetsValidateCommand, FilesOutsideTheAssetsFolderAreRefused) {
    // Sits beside the root and begins with the same text, as /tmp/a.json does next to /tmp/a, so
    // comparing plain string prefixes would wrongly place it inside.
    const auto outside =
        assets.Root().parent_path() / (assets.Root().filename().string() + ".json");
    // The temporary stream closes at the end of this statement, so the file is complete before Run
    // reads it.
    std::ofstream(outside) << R"({"name": "Elsewhere"})";
    EXPECT_EQ(Run({outside.string()}), 1);
    EXPECT_NE(err.str().find(outside.string() + ": not inside the assets folder"),
              std::string::npos)
        << err.str();
    // The file lies outside the assets folder, so the test removes it itself.
    std::filesystem::remove(outside);
}

}  // namespace
}  // namespace platform::assets_test
