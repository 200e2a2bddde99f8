/*
 * Drives the top bar inside a running engine and checks its progress fill, streak messages and
 * level labels. After Start, tests move the player and step a frame, or call CollideEnemy
 * directly, where 1 counts as an absorption and -1 as damage. They compare the controller's state
 * with the labels and image it controls.
 */
#include <limits>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace flow_test {
namespace {

class TopBarTest : public FlowTest {
  protected:
    // The fill is read only after a frame has run, so that it reflects the position just set.
    float FillAt(float playerZ) {
        Player().GetTransform().SetPosition({0.0f, 0.0f, playerZ});
        engine->StepFrame();
        return TopBar().progressRun->FillAmount();
    }
    int EnabledLabels() {
        int count = 0;
        for (const auto& label : TopBar().messagesTxt)
            count += label->enabled ? 1 : 0;
        return count;
    }
};

TEST_F(TopBarTest, ProgressFollowsThePlayerBetweenTheMarkers) {
    Start();  // markers at z = 0 and z = 100
    engine->StepFrame();
    // With markers 100 apart the fill is z / 100, so 25 gives 0.25, while -10 and 150 are held at
    // 0 and 1.
    const struct {
        float z;
        float fill;
    } cases[] = {{-10.0f, 0.0f}, {0.0f, 0.0f}, {25.0f, 0.25f}, {100.0f, 1.0f}, {150.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(FillAt(c.z), c.fill) << "z = " << c.z;
}

// The markers are no distance apart, so a plain ratio would divide by zero; depths before, at and
// past them must give 0.
TEST_F(TopBarTest, MarkersAtTheSameDepthGiveAnEmptyBar) {
    WriteJson("Levels/A0.json", LevelFile("A0", 40.0f, 40.0f));
    Start();
    engine->StepFrame();
    for (float z : {0.0f, 40.0f, 80.0f})
        EXPECT_EQ(FillAt(z), 0.0f) << "z = " << z;
}

TEST_F(TopBarTest, StreakMessagesFollowTheRunOfAbsorptions) {
    struct Case {
        const char* label;
        std::vector<int> contacts;
        std::vector<int> streaks;  // after each contact
        std::vector<bool> showing;
    };
    // The third absorption in a row shows a message and sets the streak back to 0. Until it hides,
    // contacts change only the streak.
    const Case cases[] = {
        {"ThreeAbsorptions", {1, 1, 1}, {1, 2, 0}, {false, false, true}},
        {"BrokenByDamage", {1, 1, -1, 1}, {1, 2, 0, 1}, {false, false, false, false}},
        // A streak reaching the count while a message shows goes on counting.
        {"WhileShowing",
         {1, 1, 1, 1, 1, 1, 1},
         {1, 2, 0, 1, 2, 3, 4},
         {false, false, true, true, true, true, true}},
        {"DamageWhileShowing",
         {1, 1, 1, -1, 1, 1, 1},
         {1, 2, 0, 0, 1, 2, 3},
         {false, false, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs a fresh start: WhileShowing, for one, ends with a streak of 4 and a
        // label still on.
        Start();
        engine->StepFrame();
        TopBarController& topBar = TopBar();
        for (std::size_t i = 0; i < c.contacts.size(); ++i) {
            topBar.CollideEnemy(c.contacts[i]);
            EXPECT_EQ(topBar.messageStreak, c.streaks[i]) << "contact " << i;
            EXPECT_EQ(topBar.IsMessageShowing(), c.showing[i]) << "contact " << i;
            EXPECT_EQ(EnabledLabels(), c.showing[i] ? 1 : 0) << "contact " << i;
        }
    }
}

TEST_F(TopBarTest, AStreakAtTheTopOfItsRangeStaysThere) {
    Start();
    engine->StepFrame();
    TopBarController& topBar = TopBar();
    // One more increment would overflow the int, so the streak must hold; damage still clears it.
    topBar.messageStreak = std::numeric_limits<int>::max();
    topBar.CollideEnemy(1);
    EXPECT_EQ(topBar.messageStreak, std::numeric_limits<int>::max());
    EXPECT_FALSE(topBar.IsMessageShowing());
    topBar.CollideEnemy(-1);
    EXPECT_EQ(topBar.messageStreak, 0);
}

TEST_F(TopBarTest, AMessageHidesAfterTwoAndAHalfSeconds) {
    Start();
    engine->StepFrame();
    TopBarController& topBar = TopBar();
    for (int i = 0; i < 3; ++i)
        topBar.CollideEnemy(1);
    // Stops the test if nothing shows, because shownMessage is used as an index next.
    ASSERT_TRUE(topBar.IsMessageShowing());
    EXPECT_TRUE(topBar.messagesTxt[static_cast<std::size_t>(topBar.shownMessage)]->enabled);

    // The steps end at 2.4 and 2.6 seconds, either side of the limit.
    engine->StepSeconds(2.4);
    EXPECT_TRUE(topBar.IsMessageShowing());
    engine->StepSeconds(0.2);
    EXPECT_FALSE(topBar.IsMessageShowing());
    EXPECT_EQ(EnabledLabels(), 0);

    for (int i = 0; i < 3; ++i)
        topBar.CollideEnemy(1);
    EXPECT_TRUE(topBar.IsMessageShowing());
}

TEST_F(TopBarTest, ALevelLoadHidesAMessageStillShowing) {
    Start();
    engine->StepFrame();
    TopBarController& topBar = TopBar();
    for (int i = 0; i < 3; ++i)
        topBar.CollideEnemy(1);
    ASSERT_TRUE(topBar.IsMessageShowing());

    Levels().LoadLevel(0);  // its player reset kills the tween that would hide the message
    EXPECT_FALSE(topBar.IsMessageShowing());
    EXPECT_EQ(EnabledLabels(), 0);
    engine->StepFrame();
    for (int i = 0; i < 3; ++i)
        topBar.CollideEnemy(1);
    EXPECT_TRUE(topBar.IsMessageShowing());
}

TEST_F(TopBarTest, LevelLabels) {
    Start();
    TopBar().UpdateLevelTxt(3);
    EXPECT_EQ(TopBar().levelTxt->text, "3");
    EXPECT_EQ(TopBar().mainPopupLevelTxt->text, "Level: 3");
}

}  // namespace
}  // namespace flow_test
