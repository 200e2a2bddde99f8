/*
 * Checks which level plays for a stored level number, and whether its asset comes from a finished
 * preload or a blocking load. A win stores the next number, continuing loads that level, and the
 * load starts the preload of the one after it. If the finished preload is for the wanted path the
 * load does not block, otherwise the controller loads the file on the spot. Tests change the
 * `scene` lists before Start, then read the recorded `events` and the level objects; a replaced
 * level leaves the scene only after a frame step.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "flow/LevelListOverride.h"
#include "platform/ui/Text.h"

namespace flow_test {
namespace {

using Names = std::vector<std::string>;

// Substring match, so a test can pin the telling part of a message without its full wording; an
// empty list gives false.
bool Contains(const std::vector<std::string>& messages, const std::string& part) {
    for (const std::string& message : messages) {
        if (message.find(part) != std::string::npos)
            return true;
    }
    return false;
}

struct ListCase {
    const char* label;
    Names noRepeat;
    Names rotation;
    Names expected;  // names of levels 0, 1, 2, ...
};

// With two no-repeat and three rotation levels, level 5 is rotation position (5 - 2) % 3 = 0 and
// plays B0 again.
const ListCase kListCases[] = {
    {"TwoThenThree",
     {"A0", "A1"},
     {"B0", "B1", "B2"},
     {"A0", "A1", "B0", "B1", "B2", "B0", "B1", "B2"}},
    {"NoNoRepeat", {}, {"B0", "B1", "B2"}, {"B0", "B1", "B2", "B0"}},
    // Level 1 is rotation position 0 like level 0, but from the other list: it plays B0.
    {"OneNoRepeatOneRotation", {"A0"}, {"B0"}, {"A0", "B0", "B0", "B0"}},
    {"OneRotation", {"A0", "A1"}, {"B0"}, {"A0", "A1", "B0", "B0"}},
};

// Uses a bare controller with no engine or scene, so only the number-to-name rule is under test.
TEST(LevelNameRule, MapsLevelNumbersToNamesAndPositions) {
    for (const ListCase& c : kListCases) {
        SCOPED_TRACE(c.label);
        LevelControllerScript controller;
        controller.noRepeatLevelsPrefabs = c.noRepeat;
        controller.levelsPrefabs = c.rotation;
        for (std::size_t n = 0; n < c.expected.size(); ++n) {
            const LevelControllerScript::LevelName name = controller.NameFor(static_cast<int>(n));
            ASSERT_TRUE(name.found) << "level " << n;
            EXPECT_EQ(name.name, c.expected[n]) << "level " << n;
            const bool fromNoRepeat = n < c.noRepeat.size();
            // Compares addresses, because equal names or positions would not tell which list the
            // level came from.
            EXPECT_EQ(name.list,
                      fromNoRepeat ? &controller.noRepeatLevelsPrefabs : &controller.levelsPrefabs);
            // For level 7 of the first case this gives (7 - 2) % 3 = 2, so B2. The modulo needs a
            // non-empty rotation, which each case in the table has.
            const std::size_t position =
                fromNoRepeat ? n : (n - c.noRepeat.size()) % c.rotation.size();
            EXPECT_EQ(name.position, static_cast<int>(position)) << "level " << n;
        }
        EXPECT_EQ(controller.NameFor(-3).name, c.expected[0]);  // a negative number plays 0
    }

    // With no rotation to fall back on, a number past the no-repeat list has no name, and `found`
    // is what tells the caller so.
    LevelControllerScript noRotation;
    noRotation.noRepeatLevelsPrefabs = {"A0"};
    EXPECT_TRUE(noRotation.NameFor(0).found);
    EXPECT_FALSE(noRotation.NameFor(1).found);
    EXPECT_FALSE(noRotation.NameFor(1000).found);
}

TEST_F(FlowTest, WinsPlayTheListsInOrderThenInRotationFromPreloadedAssets) {
    for (const ListCase& c : kListCases) {
        SCOPED_TRACE(c.label);
        FieldsOf(scene, "Levels")["noRepeatLevelsPrefabs"] = c.noRepeat;
        FieldsOf(scene, "Levels")["levelsPrefabs"] = c.rotation;
        Start();
        ASSERT_EQ(events.loads.size(), 1u);
        EXPECT_EQ(events.loads[0].name, c.expected[0]);
        EXPECT_TRUE(events.loads[0].blocking);  // the first load after the start always blocks
        engine->StepFrame();

        for (std::size_t n = 1; n < c.expected.size(); ++n) {
            // Without this wait the win could come before the asset is handed over, and the load
            // would block.
            WaitForPreload("Levels/" + c.expected[n]);
            WinAndContinue();
            ASSERT_EQ(events.loads.size(), n + 1);
            EXPECT_EQ(events.loads[n].level, static_cast<int>(n));
            EXPECT_EQ(events.loads[n].name, c.expected[n]);
            EXPECT_FALSE(events.loads[n].blocking) << "level " << n;
            EXPECT_EQ(PlayingLevel(), c.expected[n]);
            engine->StepFrame();
            EXPECT_EQ(LevelRoots(), Names{c.expected[n]}) << "the previous level is gone";
        }
        // The streamed front() is evaluated only when the expectation fails, so it never touches
        // an empty list.
        EXPECT_TRUE(events.errors.empty()) << events.errors.front();
    }
}

TEST_F(FlowTest, FirstLoadBlocksAndDestroysALevelLeftInTheScene) {
    scene["children"].push_back(LevelFile("Placed", 0.0f, 100.0f, "Placed/"));
    // Links the placed level as the current one, so the first load has something to replace: A0
    // must then be the only root left.
    FieldsOf(scene, "Levels")["currentLevel"] = {{"component", "Placed"}};
    Start();
    EXPECT_EQ(PlayingLevel(), "A0");
    ASSERT_TRUE(Levels().lastLevelAsset);
    EXPECT_EQ(Levels().lastLevelAsset->objects.front().name, "A0");
    EXPECT_FALSE(Levels().preloadedLevel);  // the preload of A1 is still running
    engine->StepFrame();
    EXPECT_EQ(LevelRoots(), Names{"A0"});
    WaitForPreload("Levels/A1");
    ASSERT_TRUE(Levels().preloadedLevel);
    EXPECT_EQ(Levels().preloadedLevel->objects.front().name, "A1");
}

TEST_F(FlowTest, ALoadBeforeItsPreloadCompletedLoadsItsOwnLevelBlocking) {
    Start();
    // Level 1 before any preload has completed.
    WinAndContinue();
    EXPECT_EQ(PlayingLevel(), "A1");
    EXPECT_TRUE(events.loads.back().blocking);

    // Level 2 from its completed preload, then level 3 at once, while its preload still runs
    // and the completed one holds level 2's asset.
    WaitForPreload("Levels/B0");
    WinAndContinue();
    EXPECT_EQ(PlayingLevel(), "B0");
    EXPECT_FALSE(events.loads.back().blocking);
    // Precondition for the rest: if B1 had already been handed over, the next load would not block
    // and the case would go untested.
    ASSERT_NE(Levels().PreloadedPath(), "Levels/B1");
    WinAndContinue();
    EXPECT_EQ(PlayingLevel(), "B1");
    EXPECT_TRUE(events.loads.back().blocking);
    engine->StepFrame();
    EXPECT_EQ(LevelRoots(), Names{"B1"});
}

// With the loader's handover fixed at a number of frames (as headless runs fix it), whether a
// load finds its preload depends on the frame alone, never on the worker's speed.
TEST_F(FlowTest, WithAFixedHandoverALoadFindsItsPreloadByFrameAlone) {
    constexpr int kHandoverFrames = 5;
    Start(":memory:", [](platform::Engine& e) { e.Assets().SetHandoverFrames(kHandoverFrames); });
    // Runs four frames, one short of the five the handover takes.
    for (int frame = 1; frame < kHandoverFrames; ++frame)
        engine->StepFrame();
    EXPECT_FALSE(Levels().preloadedLevel);  // one frame early, however fast the worker was
    WinAndContinue();
    EXPECT_EQ(PlayingLevel(), "A1");
    EXPECT_TRUE(events.loads.back().blocking);

    for (int frame = 1; frame <= kHandoverFrames; ++frame)
        engine->StepFrame();
    EXPECT_EQ(Levels().PreloadedPath(), "Levels/B0");  // waited for, had the worker been slow
    WinAndContinue();
    EXPECT_EQ(PlayingLevel(), "B0");
    EXPECT_FALSE(events.loads.back().blocking);
}

TEST_F(FlowTest, ContinueAfterALossInstancesThePreviousAssetWithoutLoading) {
    StartWithStored(3);  // B1
    WaitForPreload("Levels/B2");
    // Kept to prove that the replay reuses this very asset and not an equal copy.
    const platform::PrefabPtr played = Levels().lastLevelAsset;
    ASSERT_TRUE(played);

    // Without its file and with an empty cache, any load of B1 would fail.
    std::filesystem::remove(Root() / "Levels/B1.json");
    engine->Assets().ClearCache();
    Levels().LoadLevel(3);
    EXPECT_EQ(PlayingLevel(), "B1");
    EXPECT_FALSE(events.loads.back().blocking);
    EXPECT_EQ(Levels().lastLevelAsset, played);
    // A replay must leave the finished preload of the next level in place, or the win after it
    // would block.
    EXPECT_EQ(Levels().PreloadedPath(), "Levels/B2");
    engine->StepFrame();
    EXPECT_EQ(LevelRoots(), Names{"B1"});
    EXPECT_TRUE(events.errors.empty());
}

TEST_F(FlowTest, RestartPlaysLevelZeroAtEveryStart) {
    FieldsOf(scene, "Levels")["restart"] = true;
    StartWithStored(4);
    // The stored 4 is overwritten, not just ignored, and the level number on screen starts at 1 as
    // well.
    EXPECT_EQ(Store().GetInt("CurrentLevel", -1), 0);
    EXPECT_EQ(PlayingLevel(), "A0");
    engine->StepFrame();
    EXPECT_EQ(TopBar().levelTxt->text, "1");
}

TEST_F(FlowTest, NegativeStoredLevelPlaysLevelZero) {
    StartWithStored(-7);
    EXPECT_EQ(PlayingLevel(), "A0");
    engine->StepFrame();
    EXPECT_EQ(TopBar().levelTxt->text, "1");
    // The level after -7 is 1, not -6: the number is raised to 0 before the next one is worked
    // out.
    WaitForPreload("Levels/A1");
}

TEST_F(FlowTest, EveryLoadCountsAndProgressPersistsAcrossLaunches) {
    const std::string storeFile = (Root() / "store" / "settings.db").string();
    Start(storeFile, [](platform::Engine& e) { e.Store().SetInt("CurrentLevel", 2); });
    EXPECT_EQ(Store().GetInt("PlayedLevels", 0), 1);
    engine->StepFrame();
    EXPECT_EQ(TopBar().levelTxt->text, "3");
    EXPECT_EQ(TopBar().mainPopupLevelTxt->text, "Level: 3");
    Levels().LoadLevel(2);
    Levels().LoadLevel(2);
    EXPECT_EQ(Store().GetInt("PlayedLevels", 0), 3);

    Start(storeFile, [](platform::Engine&) {});
    // Three loads before the restart plus the one this start makes; the empty callback stores
    // nothing, so the values come from the file.
    EXPECT_EQ(Store().GetInt("PlayedLevels", 0), 4);
    EXPECT_EQ(PlayingLevel(), "B0");
    engine->StepFrame();
    EXPECT_EQ(TopBar().mainPopupLevelTxt->text, "Level: 3");
}

TEST_F(FlowTest, BadLevelListsAreReportedAtStartAndLoadsWithoutAnAssetKeepTheLevel) {
    WriteJson("Levels/Plain.json", {{"name", "Plain"}});  // an asset, but no level
    FieldsOf(scene, "Levels")["noRepeatLevelsPrefabs"] = {"A0", "Nope", "Plain"};
    FieldsOf(scene, "Levels")["levelsPrefabs"] = json::array();
    Start();
    EXPECT_TRUE(Contains(events.errors, "LevelControllerScript.levelsPrefabs is empty"));
    EXPECT_TRUE(Contains(events.errors, "scene object \"Main/Levels\""));  // the scene object
    EXPECT_TRUE(Contains(events.errors, "noRepeatLevelsPrefabs[1] names level \"Nope\""));
    EXPECT_FALSE(Contains(events.errors, "\"Plain\" with no asset"));
    EXPECT_EQ(PlayingLevel(), "A0");

    // Level 1 has no file, level 2 is no level asset, level 3 has no name: each load reports
    // and keeps A0 playing.
    const char* reports[] = {"\"Levels/Nope\" could not be loaded", "is no level asset",
                             "level 3 has no name"};
    for (const char* report : reports) {
        SCOPED_TRACE(report);
        // Cleared for each win, so a report from an earlier level cannot satisfy the check.
        events.errors.clear();
        WinAndContinue();
        EXPECT_TRUE(Contains(events.errors, report)) << ::testing::PrintToString(events.errors);
        EXPECT_EQ(PlayingLevel(), "A0");
        engine->StepSeconds(0.5);
        EXPECT_EQ(LevelRoots(), Names{"A0"});
    }
    // Only the load of A0 at the start was recorded; the failed ones still advanced the number,
    // and level 3 shows as 4.
    EXPECT_EQ(events.loads.size(), 1u);
    EXPECT_EQ(TopBar().levelTxt->text, "4");
}

TEST_F(FlowTest, ALevelListOverridePlaysTheGivenFilesInRotation) {
    WriteJson("Custom/X.json", LevelFile("X"));
    LevelListOverride override{{"Levels/B2", "Custom/X"}};
    // Provided before the scene starts, because the first level is loaded during Start.
    Start(":memory:",
          [&override](platform::Engine& e) { e.GetScene().Services().Provide(&override); });
    EXPECT_TRUE(events.errors.empty());
    EXPECT_EQ(PlayingLevel(), "B2");
    for (const char* expected : {"X", "B2", "X"}) {
        // Compares as std::string, since two char pointers would compare by address.
        WaitForPreload(expected == std::string("X") ? "Custom/X" : "Levels/B2");
        WinAndContinue();
        EXPECT_EQ(PlayingLevel(), expected);
        EXPECT_FALSE(events.loads.back().blocking);
    }
}

}  // namespace
}  // namespace flow_test
