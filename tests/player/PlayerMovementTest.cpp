/*
 * Drives the runner through a headless world with scripted touches and joystick pushes, and checks
 * how it starts, steers, reads the ground and crosses the finish. A test builds its world, sets
 * the run going, and then reads the velocity that the probe copied right after the controller's
 * physics step, before the body moves. As a frame is exactly one physics step, expected values can
 * be worked out step by step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "flow/SavedKeys.h"
#include "platform/input/Gesture.h"
#include "platform/store/SettingsStore.h"
#include "platform/tween/TweenEngine.h"
#include "tests/player/PlayerWorld.h"

namespace player_test {
namespace {

constexpr float kDefaultSpeed = 5.0f;

TEST(PlayerWaiting, TouchesMoveTheAnchorButOnlyTheJoystickStartsTheRun) {
    PlayerWorld world;
    PlayerController& player = *world.player;
    world.engine.Store().SetInt("UserCoins", 7);
    world.LoadLevel();
    // A count other than 0, so the 0 expected after the start proves that the run cleared it.
    player.CrystalsCount = 3;
    EXPECT_TRUE(player.IsTutorial);
    EXPECT_TRUE(world.mainMenu->ActiveSelf());
    EXPECT_FALSE(world.progressBar->ActiveSelf());
    EXPECT_EQ(world.crystalsTxt->text, "7");

    const Vec3 start = world.playerObject->GetTransform().Position();
    world.TouchAndDrag(100.0f);
    world.Step(10);
    EXPECT_TRUE(player.touchActive);
    const Vec3 startOnScreen = world.camera->WorldToScreen(start);
    // A drag of 100 pixels puts the anchor 170 from the character's screen point, so the anchor
    // moves further than the finger does.
    EXPECT_NEAR(player.touchScreenPoint.x, startOnScreen.x + 170.0f, 1e-2f);
    const Vec3 waited = world.playerObject->GetTransform().Position();
    EXPECT_NEAR(waited.x, start.x, 1e-4f);
    EXPECT_NEAR(waited.z, start.z, 1e-4f);
    EXPECT_NEAR(world.probe->velocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(world.probe->velocity.z, 0.0f, 1e-4f);
    EXPECT_EQ(world.engine.Store().GetString("StartLevel", "none"), "none");
    EXPECT_EQ(world.events.Count("run"), 0);

    // The first step with a non-zero axis starts the run and already steers from the anchor.
    world.engine.Script().SetJoystick(-0.3f, 0.0f);
    world.Step();
    EXPECT_FALSE(player.IsTutorial);
    EXPECT_TRUE(world.animator->GetBool("isRun"));
    EXPECT_FALSE(world.mainMenu->ActiveSelf());
    EXPECT_TRUE(world.progressBar->ActiveSelf());
    EXPECT_EQ(world.crystalsTxt->text, "0");
    EXPECT_EQ(player.CrystalsCount, 0);
    // The axis points left while the anchor lies to the right, so a positive side speed shows that
    // the direction comes from the anchor.
    EXPECT_GT(world.probe->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(world.probe->velocity.z, kDefaultSpeed);
    const std::string startedAt = world.engine.Store().GetString("StartLevel", "");
    EXPECT_TRUE(std::regex_match(startedAt, std::regex(R"(\d\d:\d\d:\d\d)"))) << startedAt;

    // Written once per run: later steps leave it alone, whatever the joystick does.
    world.engine.Store().SetString("StartLevel", "kept");
    world.engine.Script().SetJoystick(0.0f, 1.0f);
    world.Step(20);
    EXPECT_EQ(world.engine.Store().GetString("StartLevel", ""), "kept");
    EXPECT_EQ(world.events.Count("run"), 1);
}

TEST(PlayerSteering, SideSpeedIsCappedAndDampedWhateverTheSignOfTheCap) {
    // One step of 0.02 s at a rate of 10 closes 1 - exp(-10 * 0.02) = 0.1813 of the gap to the
    // target speed.
    const float dampen = platform::DampenFactor(10.0f, 0.02f);
    EXPECT_NEAR(dampen, 1.0f - std::exp(-0.2f), 1e-6f);
    EXPECT_NEAR(dampen, 0.1813f, 1e-4f);

    const struct {
        const char* name;
        float sideSpeed;
        float dragPixels;
        float expectedSide;
    } cases[] = {
        {"default cap, drag right", 0.05f, 200.0f, 0.05f * dampen},
        {"negative cap steers like its absolute value", -0.05f, 200.0f, 0.05f * dampen},
        {"drag left", 0.05f, -200.0f, -0.05f * dampen},
        {"a touch that does not move", 0.05f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // A new world starts each case with no side speed, so the single steering step gives 0.05
        // * 0.1813 = 0.0091; reading it any later would no longer fit the one damping factor in
        // the table.
        PlayerWorld world({.tune = [&](PlayerController& p) { p.sideSpeed = c.sideSpeed; }});
        world.StartRun();
        world.TouchAndDrag(c.dragPixels);
        EXPECT_NEAR(world.probe->velocity.x, c.expectedSide, 1e-5f) << c.name;
        EXPECT_FLOAT_EQ(world.probe->velocity.z, kDefaultSpeed) << c.name;
    }
}

TEST(PlayerSteering, TurnsOnlyIntoSideTargetsBeyondThreeAndSwingsBackWhenReleased) {
    const struct {
        const char* name;
        float sideSpeed;
        float dragPixels;
        float expectedYaw;  // after the first steering step: half of the turn
    } cases[] = {
        {"exactly 3 does not turn", 3.0f, 400.0f, 0.0f},
        {"beyond 3 turns right", 3.5f, 400.0f, 15.0f},
        {"beyond -3 turns left", 3.5f, -400.0f, -15.0f},
    };
    for (const auto& c : cases) {
        PlayerWorld world({.tune = [&](PlayerController& p) {
            p.sideSpeed = c.sideSpeed;
            p.Damping = -1.0f;  // no damping: the side target is the cap itself
        }});
        world.StartRun();
        world.TouchAndDrag(c.dragPixels);
        EXPECT_FLOAT_EQ(std::fabs(world.probe->velocity.x), c.sideSpeed) << c.name;
        EXPECT_NEAR(world.Yaw(), c.expectedYaw, 1e-3f) << c.name;
        // Skipped at exactly 3, where the body keeps facing straight ahead and has no side to
        // compare.
        if (c.expectedYaw != 0.0f) {
            // A positive angle faces the body towards +x.
            const Vec3 facing =
                world.playerObject->GetTransform().Rotation().Rotate(Vec3::Forward());
            EXPECT_EQ(facing.x > 0.0f, c.expectedYaw > 0.0f) << c.name;
            world.Step(4);
            // Closing half of the remaining angle on each step gives 15, 22.5, 26.25, 28.125 and
            // 29.06 degrees, so four more steps land just short of the full 30.
            EXPECT_NEAR(std::fabs(world.Yaw()), 29.0f, 1.0f) << c.name;
        }
        world.Lift();
        world.StepSeconds(1.22);
        EXPECT_NEAR(world.Yaw(), 0.0f, 1e-3f) << c.name;
    }
}

TEST(PlayerSteering, LedgeGuardCancelsOnlySteeringTowardsTheMissingGround) {
    // A track 3 units wide: standing 0.8 from its middle, the ray 1 unit further out misses.
    const struct {
        const char* name;
        float startX;
        float dragPixels;
        float expectedSide;
    } cases[] = {
        {"right edge, steering right", 0.8f, 300.0f, 0.0f},
        {"right edge, steering left", 0.8f, -300.0f, -2.0f},
        {"left edge, steering left", -0.8f, -300.0f, 0.0f},
        {"left edge, steering right", -0.8f, 300.0f, 2.0f},
    };
    for (const auto& c : cases) {
        // The ground spans x from -1.5 to 1.5. From 0.8 the outer ray falls at 1.8 and misses,
        // while 1 unit inwards, at -0.2, there is still ground, so steering back stays possible.
        PlayerWorld world({.playerStart = {c.startX, 0.0f, 0.0f},
                           .grounds = {{{0.0f, -0.5f, 40.0f}, {3.0f, 1.0f, 100.0f}}},
                           .tune = [](PlayerController& p) {
                               // A cap of 2 stays under the turning limit of 3, so no yaw mixes
                               // into these cases.
                               p.sideSpeed = 2.0f;
                               p.Damping = -1.0f;
                           }});
        world.StartRun();
        world.TouchAndDrag(c.dragPixels);
        EXPECT_FLOAT_EQ(world.probe->velocity.x, c.expectedSide) << c.name;
        EXPECT_FLOAT_EQ(world.probe->velocity.z, kDefaultSpeed) << c.name;
    }
}

TEST(PlayerSteering, OneStepChangesTheVelocityByAtMostTenSidewaysAndHundredForwards) {
    // One world serves all the cases, since each overwrites the whole velocity before its step.
    // With no finger down the target is 0 sideways and 5 forwards: 15 may drop by 10 to 5, 4 lies
    // within the limit and reaches 0, and -200 may rise by 100 to -100.
    PlayerWorld world;
    world.StartRun();
    const struct {
        Vec3 before;
        Vec3 after;
    } cases[] = {
        {{15.0f, 0.0f, 5.0f}, {5.0f, 0.0f, 5.0f}},
        {{-15.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}},
        {{4.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 5.0f}},
        {{0.0f, 0.0f, -200.0f}, {0.0f, 0.0f, -100.0f}},
    };
    for (const auto& c : cases) {
        world.body->SetVelocity(c.before);
        world.Step();
        EXPECT_FLOAT_EQ(world.probe->velocity.x, c.after.x) << c.before.x << "," << c.before.z;
        EXPECT_FLOAT_EQ(world.probe->velocity.z, c.after.z) << c.before.x << "," << c.before.z;
    }
}

TEST(PlayerGround, ACrystalUnderTheCharacterReadsAsFallingWhileTheRayHitsIt) {
    // A crystal's trigger box floats on the track from z 7.5 to 8.5.
    PlayerWorld world({.grounds = {{{0.0f, -0.5f, 40.0f}, {20.0f, 1.0f, 100.0f}},
                                   {{0.0f, 0.5f, 8.0f}, {2.0f, 0.6f, 1.0f}, "Collectible", true}},
                       .tune = {}});
    world.StartRun();
    world.Step(5);
    EXPECT_FALSE(world.animator->GetBool("isFall"));
    const auto z = [&] { return world.playerObject->GetTransform().Position().z; };
    ASSERT_TRUE(world.StepUntil([&] { return world.player->isFalling; }));
    EXPECT_TRUE(world.animator->GetBool("isFall"));
    // At 5 units per second a step covers 0.1, so the flag is expected about one step past the
    // edge at 7.5, and the tolerance allows one step either way.
    EXPECT_NEAR(z(), 7.6f, 0.11f);
    ASSERT_TRUE(world.StepUntil([&] { return !world.player->isFalling; }));
    EXPECT_FALSE(world.animator->GetBool("isFall"));
    EXPECT_NEAR(z(), 8.6f, 0.11f);
}

TEST(PlayerFinish, RunsFasterWithoutSteeringThenHoldsTheCentreLine) {
    // No tune sets centerX here, so the grounds are laid around the x that the untuned controller
    // runs to. The start at 10.0 leaves 0.55 units to cover.
    constexpr float kCenterX = 10.55f;
    PlayerWorld world({.playerStart = {10.0f, 0.0f, 0.0f},
                       .grounds = {{{kCenterX, -0.5f, 0.0f}, {10.0f, 1.0f, 20.0f}},
                                   {{kCenterX, -0.5f, 25.0f}, {10.0f, 1.0f, 30.0f}, "Finish"}},
                       .tune = {}});
    PlayerController& player = *world.player;
    world.StartRun();
    // The finger stays down across the finish, so that losing the touch later is the controller's
    // doing.
    world.TouchAndDrag(-50.0f);
    ASSERT_TRUE(world.StepUntil([&] { return player.isFinishing; }));
    EXPECT_FALSE(world.label->enabled);

    world.Step();
    EXPECT_FALSE(player.touchActive);  // the finger is still down, but steers no more
    EXPECT_FLOAT_EQ(world.probe->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(world.probe->velocity.z, kDefaultSpeed + 20.0f);
    EXPECT_FALSE(player.isCentered);

    // 26 frames at 25 units per second cover 13 units, which keeps the runner on the finish ground
    // that ends at z 40.
    world.StepSeconds(0.52);
    ASSERT_TRUE(player.isCentered);
    // Shoved 1.45 to the right, then 1.55 to the left. The probe reads the position within the
    // same step, before the body moves, so the controller itself must have put x back.
    for (const float shovedTo : {12.0f, 9.0f}) {
        const Vec3 at = world.playerObject->GetTransform().Position();
        world.playerObject->GetTransform().SetPosition({shovedTo, at.y, at.z});
        world.Step();
        EXPECT_FLOAT_EQ(world.probe->position.x, kCenterX);
    }
}

}  // namespace
}  // namespace player_test
