/*
 * Checks what a game controller does from scene start through the first frames: it sets up
 * services, shows the menu, hangs a hat on the player and plays a warm-up tween. The tests that
 * need another scene edit the `scene` JSON before Start, because Start builds the live objects
 * from it; then they step frames and read those objects. The order matters, since the menu, the
 * hats and destroyed objects settle only once a frame has run.
 */
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "platform/services/MemoryAnalytics.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Text.h"

namespace flow_test {
namespace {

using Names = std::vector<std::string>;
using platform::HapticType;

void ExpectNear(const platform::Vec3& actual, const platform::Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class GameControllerTest : public FlowTest {
  protected:
    platform::MemoryAnalytics& Analytics() {
        // The reference cast throws std::bad_cast if the engine runs on another analytics service,
        // so a wrong setup fails loudly.
        return dynamic_cast<platform::MemoryAnalytics&>(engine->GetAnalytics());
    }
    Names Hats() {
        Names names;
        // Callers step a frame before they compare, because a replaced hat stays until the frame
        // ends.
        for (platform::Transform* hat : Find("Player/HatHolder")->GetTransform().Children()) {
            names.push_back(hat->Owner().Name());
        }
        return names;
    }
    // Puts the game controller under a parent at x = 10, so that a local move and a world move
    // end in different places.
    void NestGameController() {
        json game = scene["children"][0];
        scene["children"][0] = {{"name", "Holder"}, {"position", {10, 0, 0}}, {"children", {game}}};
    }
};

TEST_F(GameControllerTest, CreationConfiguresTheServicesAndTheFirstFrameShowsTheMenu) {
    // The callback runs before the scene starts, so the 42 stored here is what the top bar shows
    // after the first frame.
    Start(":memory:", [](platform::Engine& e) { e.Store().SetInt("UserCoins", 42); });
    EXPECT_EQ(engine->GetRuntime().TargetFrameRate(), 60);
    EXPECT_EQ(Analytics().InitializeCount(), 1);
    EXPECT_EQ(engine->Haptics().Calls(), std::vector<HapticType>{HapticType::Selection});
    EXPECT_FALSE(Find("UI/MainMenu")->ActiveSelf());

    engine->StepFrame();
    EXPECT_TRUE(Find("UI/MainMenu")->ActiveSelf());
    EXPECT_EQ(TopBar().crystalsTxt->text, "42");
    EXPECT_FALSE(Find("UI/TopBar/Timer")->ActiveSelf());
    EXPECT_EQ(TopBar().levelTxt->text, "1");
    ASSERT_EQ(Hats(), Names{"Hat0"});
    // The hat keeps its asset's placement relative to the holder.
    ExpectNear(Find("Player/HatHolder/Hat0")->GetTransform().LocalPosition(), {0, 1, 0});
}

TEST_F(GameControllerTest, ADuplicateDestroysItsObjectAndStillRunsTheRestOfCreation) {
    json second = scene["children"][0];
    second["name"] = "Game2";
    scene["children"].push_back(second);
    Start();
    GameControllerScript* first = Find("Game")->GetComponent<GameControllerScript>();
    EXPECT_EQ(GameControllerScript::Instance(), first);
    // Destruction is deferred: the duplicate can still be found here and is gone only after the
    // next frame.
    EXPECT_TRUE(Find("Game2")->IsBeingDestroyed());
    EXPECT_EQ(engine->GetRuntime().TargetFrameRate(), 60);
    EXPECT_EQ(Analytics().InitializeCount(), 2);
    EXPECT_EQ(engine->Haptics().Count(HapticType::Selection), 2);
    EXPECT_EQ(engine->Tweens().PlayingCount(), 2u);  // each made its own warm-up

    engine->StepFrame();
    EXPECT_EQ(Find("Game2"), nullptr);
    EXPECT_EQ(GameControllerScript::Instance(), first);
    EXPECT_EQ(Hats(), Names{"Hat0"});
}

TEST_F(GameControllerTest, TheFirstLevelRefreshKillsTheWarmUp) {
    NestGameController();
    Start();
    engine->StepSeconds(2.0);
    const platform::Transform& game = Find("Holder/Game")->GetTransform();
    // World x is the holder's 10 plus a local 0; a warm-up left running would have scaled the
    // object to 0 and moved it to world x 0.
    ExpectNear(game.Position(), {10, 5, 0});
    ExpectNear(game.LocalScale(), {2, 2, 2});
}

TEST_F(GameControllerTest, WithoutALevelRefreshTheWarmUpEndsWithMoveToBackAtOneSecond) {
    NestGameController();
    auto& children = scene["children"];
    // Index 1 is still the level controller, because nesting replaced entry 0 in place.
    children.erase(children.begin() + 1);  // the level controller
    Start();
    const platform::Transform& game = Find("Holder/Game")->GetTransform();
    engine->StepSeconds(0.9);
    ExpectNear(game.Position(), {10, 0, -1});  // the local move, with the scale, is done
    ExpectNear(game.LocalScale(), {0, 0, 0});
    // Total 1.1 s, past the one-second mark. The final move sets a world position, so the holder's
    // 10 drops out of x.
    engine->StepSeconds(0.2);
    ExpectNear(game.Position(), {0, 0, -1});
}

TEST_F(GameControllerTest, ShowHatWearsTheChosenItemWhenItsEntryHasAnAsset) {
    struct Case {
        int chosen;
        Names hats;
    };
    // itemsPrefabs: Hat0, an empty entry, Hat2.
    const Case cases[] = {{0, {"Hat0"}}, {1, {}}, {2, {"Hat2"}}, {3, {}}, {-1, {}}};
    // Index 1 names no asset, while 3 and -1 lie outside the three entries; all three leave the
    // holder empty instead of failing. Each Start begins from a fresh in-memory store.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Start(":memory:",
              [&c](platform::Engine& e) { e.Store().SetInt("ChoosenStoreItem", c.chosen); });
        engine->StepFrame();
        EXPECT_EQ(Hats(), c.hats);
    }
}

TEST_F(GameControllerTest, ShowHatReplacesTheWornHat) {
    Start();
    engine->StepFrame();
    GameControllerScript& game = *GameControllerScript::Instance();

    Store().SetInt("ChoosenStoreItem", 2);
    game.ShowHat();
    game.ShowHat();  // the first call's hat goes with the old one at the end of the frame
    engine->StepFrame();
    EXPECT_EQ(Hats(), Names{"Hat2"});

    Store().SetInt("ChoosenStoreItem", 1);  // the empty entry
    game.ShowHat();
    engine->StepFrame();
    EXPECT_EQ(Hats(), Names{});
}

}  // namespace
}  // namespace flow_test
