/*
 * Checks what gains and losses do to health, size, label and streak, and how each way of ending a
 * run leads to its popup and on to a fresh level. Outcomes are set off by calling the controller
 * directly or by running over tagged ground, and the recorded events carry the game time from
 * which the delays are measured. Effects set inside a call are asserted at once, those written by
 * a frame tick only after a step, so moving a Step changes what a check proves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/math/Color.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/store/SettingsStore.h"
#include "platform/tween/TweenEngine.h"
#include "tests/player/PlayerWorld.h"

namespace player_test {
namespace {

using platform::Color;
using platform::HapticType;

constexpr double kFrame = PlayerWorld::kFrameSeconds;
constexpr float kScalePerOne = PlayerWorld::kScalePerOne;
constexpr float kBigFont = PlayerWorld::kLabelFontSize + 2.0f;

// Game seconds from the first `from` event to the first `to` event.
double Between(const RecordingEvents& events, const std::string& from, const std::string& to) {
    const double start = events.TimeOf(from);
    const double end = events.TimeOf(to);
    // A missing event has time -1, so the result is -1 too and can't match an expected delay. With
    // several events of one name only the first counts, so a later run doesn't shift the result.
    return start < 0.0 || end < 0.0 ? -1.0 : end - start;
}

TEST(PlayerHealth, GainsGrowTheCharacterUpToFortyAndLossesShrinkIt) {
    PlayerWorld world;
    PlayerController& player = *world.player;
    world.StartRun();
    const int hapticsBefore = world.engine.Haptics().Count(HapticType::LightImpact);

    player.PlayerCollide(5);
    EXPECT_EQ(player.health, 6);
    EXPECT_EQ(world.label->color, Color::Green());
    EXPECT_FLOAT_EQ(world.label->fontSize, kBigFont);
    EXPECT_EQ(world.label->text, "1");  // written by the next frame tick
    EXPECT_EQ(world.topBar->messageStreak, 1);
    EXPECT_EQ(world.engine.Haptics().Count(HapticType::LightImpact), hapticsBefore + 1);
    EXPECT_EQ(world.upRig->toOffset, (Vec3{0.0f, 0.1f * 6, -0.1f * 6}));
    EXPECT_EQ(world.events.entries.back().what, "health:6");

    world.Step();
    EXPECT_EQ(world.label->text, "6");
    world.StepSeconds(0.3);
    EXPECT_NEAR(world.playerObject->GetTransform().LocalScale().x, kScalePerOne * 6 + 1, 1e-5f);
    // The extra two points shrink away over 0.3 s, about 0.133 per frame, so the tolerance allows
    // for one frame's worth.
    EXPECT_NEAR(world.label->fontSize, PlayerWorld::kLabelFontSize, 2.0f * kFrame / 0.3 + 1e-4);

    // Growth stops at 40; a loss above it keeps the size.
    player.PlayerCollide(39);
    EXPECT_EQ(player.health, 45);
    // scaleTo holds the target, so it can be read without waiting for the animation: 6 + 39 = 45
    // counts as 40, giving 0.05 * 40 + 1 = 3. After the loss, 42 still counts as 40.
    EXPECT_EQ(player.scaleTo, Vec3::Uniform(kScalePerOne * 40 + 1));
    player.PlayerDamage(3);
    EXPECT_EQ(player.health, 42);
    EXPECT_EQ(player.scaleTo, Vec3::Uniform(kScalePerOne * 40 + 1));
    EXPECT_EQ(world.label->color, Color::Red());
    EXPECT_EQ(world.topBar->messageStreak, 0);
    world.StepSeconds(0.32);
    EXPECT_NEAR(world.playerObject->GetTransform().LocalScale().y, kScalePerOne * 40 + 1, 1e-5f);
    EXPECT_EQ(world.label->text, "42");

    // A hit of 0 changes no number, yet flashes, restarts the animation and breaks the streak.
    player.PlayerCollide(1);
    // Long enough for the label to fall back to its normal size, so the big font after the hit of
    // 0 shows a restart and not a leftover.
    world.StepSeconds(0.4);
    EXPECT_EQ(world.topBar->messageStreak, 1);
    player.PlayerDamage(0);
    EXPECT_EQ(player.health, 43);
    EXPECT_EQ(world.label->color, Color::Red());
    EXPECT_FLOAT_EQ(world.label->fontSize, kBigFont);
    EXPECT_EQ(player.growTimer, 0.0f);
    EXPECT_EQ(world.topBar->messageStreak, 0);

    // Saturates instead of wrapping round.
    player.PlayerCollide(std::numeric_limits<std::int32_t>::max());
    // 43 plus the largest int32 doesn't fit in 32 bits, so the sum has to stop at the limit.
    EXPECT_EQ(player.health, std::numeric_limits<std::int32_t>::max());
}

TEST(PlayerHealth, MagnetCountsDownWhileRunningAndHidesWhenItEnds) {
    PlayerWorld world;
    PlayerController& player = *world.player;
    world.StartRun();
    player.EnableMagnetBooster();
    EXPECT_TRUE(world.booster->ActiveSelf());
    EXPECT_TRUE(world.timerContainer->ActiveSelf());

    world.Step();
    // Whole seconds are shown with the fraction cut off, so 4 stands for a timer from 4 up to just
    // under 5.
    EXPECT_EQ(world.timerTxt->text, "4");
    world.StepSeconds(1.0);
    EXPECT_EQ(world.timerTxt->text, "3");

    // A level load pauses the countdown until the next run starts.
    const float left = player.magnetTimer;
    // The load puts the runner back to waiting, so the 50 frames that follow must leave the timer
    // exactly equal, not just close.
    world.LoadLevel();
    world.StepSeconds(1.0);
    EXPECT_EQ(player.magnetTimer, left);
    EXPECT_TRUE(world.booster->ActiveSelf());
    world.StartRun();

    ASSERT_TRUE(world.StepUntil([&] { return player.magnetTimer < 1.0f; }));
    EXPECT_EQ(world.timerTxt->text, "0");
    EXPECT_TRUE(world.timerContainer->ActiveSelf());
    ASSERT_TRUE(world.StepUntil([&] { return player.magnetTimer <= 0.0f; }, 1.0));
    EXPECT_EQ(world.timerTxt->text, "0");
    EXPECT_FALSE(world.booster->ActiveSelf());
    EXPECT_FALSE(world.timerContainer->ActiveSelf());
}

TEST(PlayerOutcomes, DeathAtZeroStopsTheBodyAndOpensOneLosePopupTwoSecondsLater) {
    PlayerWorld world;
    PlayerController& player = *world.player;
    world.StartRun();
    world.Step(10);

    player.PlayerDamage(1);
    EXPECT_EQ(player.health, 0);
    EXPECT_TRUE(player.isDead);
    EXPECT_FALSE(world.model->ActiveSelf());
    EXPECT_TRUE(world.splat->ActiveSelf());
    EXPECT_TRUE(world.deadBurst->IsPlaying());
    EXPECT_EQ(world.label->color, Color::Red());
    EXPECT_EQ(world.events.Count("end:death"), 1);

    world.Step();
    EXPECT_EQ(world.label->text, "0");
    EXPECT_EQ(world.probe->velocity, Vec3::Zero());
    const Vec3 stoppedAt = world.playerObject->GetTransform().Position();

    // Later contacts: a loss still counts and flashes, a gain is ignored; neither dies again.
    world.StepSeconds(1.0);
    player.PlayerDamage(3);
    EXPECT_EQ(player.health, -3);
    EXPECT_FLOAT_EQ(world.label->fontSize, kBigFont);
    player.PlayerDamage(-10);  // a loss that would lift it above 0
    EXPECT_EQ(player.health, 7);
    // Health is 7 here, so the gain is refused because the character is dead and not because
    // health is 0 or less.
    player.PlayerCollide(10);
    EXPECT_EQ(player.health, 7);
    // A single routine is left, the one waiting to open the popup: the later losses started no
    // second one.
    EXPECT_EQ(world.engine.Routines().RoutineCount(), 1u);

    // A second popup from the losses at about 1 s would be due at about 3 s, well inside this
    // wait.
    world.StepSeconds(4.0);
    EXPECT_EQ(world.events.Count("popup:lose"), 1);
    EXPECT_EQ(world.events.Count("end:death"), 1);
    // The popup opens on a frame, so it may come up to 0.02 s off the mark; the 1e-9 covers
    // rounding in the times.
    EXPECT_NEAR(Between(world.events, "end:death", "popup:lose"), 2.0, kFrame + 1e-9);
    EXPECT_TRUE(world.loseImg->ActiveSelf());
    // Dead stays dead: the body has not moved since.
    EXPECT_EQ(world.probe->velocity, Vec3::Zero());
    EXPECT_NEAR(world.playerObject->GetTransform().Position().z, stoppedAt.z, 1e-4f);
    EXPECT_FALSE(world.model->ActiveSelf());
}

TEST(PlayerOutcomes, StuckAtAWallKnocksBackDancesAndWinsFiveSecondsLater) {
    PlayerWorld world;
    PlayerController& player = *world.player;
    world.StartRun();
    world.Step(10);
    const int hapticsBefore = world.engine.Haptics().Count(HapticType::LightImpact);

    player.Multiplier = 4.0f;  // the wall's multiplier - 1
    const float z0 = world.playerObject->GetTransform().LocalPosition().z;
    player.PlayerStuck();
    EXPECT_EQ(world.engine.Haptics().Count(HapticType::LightImpact), hapticsBefore + 1);
    EXPECT_EQ(world.body->Velocity(), Vec3::Zero());
    EXPECT_TRUE(world.animator->GetBool("isWallStuck"));
    EXPECT_EQ(world.events.Count("end:stuck"), 1);

    world.StepSeconds(0.34);
    EXPECT_NEAR(world.playerObject->GetTransform().LocalPosition().z, z0 - 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(world.probe->velocity.z, 0.0f);
    // These frames end 1.44 s after the knock and the next five at 1.54 s, so the dance has to
    // begin between the two.
    world.StepSeconds(1.1);
    EXPECT_FALSE(world.animator->GetBool("isDance"));
    EXPECT_FALSE(world.confetti->IsPlaying());
    world.StepSeconds(0.1);
    EXPECT_TRUE(world.animator->GetBool("isDance"));
    EXPECT_TRUE(world.confetti->IsPlaying());

    world.StepSeconds(4.0);
    EXPECT_EQ(world.events.Count("popup:win"), 1);
    EXPECT_NEAR(Between(world.events, "end:stuck", "popup:win"), 5.0, kFrame + 1e-9);
    EXPECT_FLOAT_EQ(player.Multiplier, 4.0f);
    EXPECT_TRUE(world.winImg->ActiveSelf());
}

// The camera comes to the dance from the finish run at 25 units/s and glides 2 units on: frame
// after frame it only goes forward, also on the frame the dance begins and the one after.
TEST(PlayerOutcomes, TheDanceCameraMoveStartsWhereTheCameraIs) {
    // The grounds join along z: plain from -5 to 5, finish from 5 to 15, dance from 15 to 65. The
    // x to centre on is set to 0 to match them.
    PlayerWorld world({.grounds = {{{0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 10.0f}},
                                   {{0.0f, -0.5f, 10.0f}, {20.0f, 1.0f, 10.0f}, "Finish"},
                                   {{0.0f, -0.5f, 40.0f}, {20.0f, 1.0f, 50.0f}, "Dance"}},
                       .tune = [](PlayerController& p) { p.centerX = 0.0f; }});
    PlayerController& player = *world.player;
    world.StartRun();
    ASSERT_TRUE(world.StepUntil([&] { return player.isFinishing; }));
    float lastZ = world.camera->GetTransform().Position().z;
    int framesDancing = 0;
    while (framesDancing < 90) {
        world.Step();
        const float z = world.camera->GetTransform().Position().z;
        EXPECT_GE(z, lastZ - 1e-4f) << "frame " << framesDancing << " of the dance";
        lastZ = z;
        // Frames of the finish run are checked too but not counted, so the hand-over is covered;
        // 90 dancing frames are 1.8 s.
        framesDancing += player.isDancing ? 1 : 0;
    }
}

TEST(PlayerOutcomes, DanceGroundWinsWithElevenAndTheResetStartsTheNextLevel) {
    PlayerWorld world({.grounds = {{{0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 10.0f}},
                                   {{0.0f, -0.5f, 10.0f}, {20.0f, 1.0f, 10.0f}, "Finish"},
                                   {{0.0f, -0.5f, 40.0f}, {20.0f, 1.0f, 50.0f}, "Dance"}},
                       .tune = [](PlayerController& p) { p.centerX = 0.0f; }});
    PlayerController& player = *world.player;
    world.engine.Store().SetInt("UserCoins", 12);
    // Where the camera was when the dance began, before the rig's late tick moves it.
    Vec3 cameraAt;
    // The watch ticks after the controller, so it sees the dance on the frame it begins. The zero
    // vector marks a position not yet taken, which keeps the first one; the camera rides well
    // above y 0, so its own position can't be mistaken for that mark.
    world.watch->onTick = [&] {
        if (player.isDancing && world.events.Count("end:dance") == 1 && cameraAt == Vec3{}) {
            cameraAt = world.camera->GetTransform().Position();
        }
    };
    world.StartRun();
    player.PlayerCollide(3);  // the label keeps its green past the level load

    ASSERT_TRUE(world.StepUntil([&] { return player.isDancing; }));
    EXPECT_TRUE(world.animator->GetBool("isDance"));
    EXPECT_FALSE(world.animator->GetBool("isRun"));
    world.Step();
    EXPECT_EQ(world.probe->velocity.x, 0.0f);
    EXPECT_EQ(world.probe->velocity.z, 0.0f);

    world.StepSeconds(0.5);
    ASSERT_EQ(world.events.Count("popup:win"), 1);
    EXPECT_NEAR(Between(world.events, "end:dance", "popup:win"), 0.5, kFrame + 1e-9);
    EXPECT_FLOAT_EQ(player.Multiplier, 11.0f);
    EXPECT_TRUE(world.confetti->IsPlaying());

    world.StepSeconds(1.2);
    // The glide is measured from the camera's place at the start of the dance and ends 3 lower and
    // 2 further on.
    const Vec3 closer = cameraAt + Vec3{0.0f, -3.0f, 2.0f};
    EXPECT_NEAR(Distance(world.camera->GetTransform().Position(), closer), 0.0f, 1e-3f);
    EXPECT_FALSE(world.label->enabled);  // hidden since the finish

    // No step comes between the load and the checks, so the reset itself must restore text, scale
    // and camera instead of leaving them to the next tick.
    world.LoadLevel();
    EXPECT_EQ(player.health, 1);
    EXPECT_EQ(world.playerObject->GetTransform().LocalScale(), Vec3::Uniform(kScalePerOne + 1));
    EXPECT_EQ(world.playerObject->GetTransform().LocalPosition(), player.startLocalPosition);
    EXPECT_TRUE(world.label->enabled);
    EXPECT_EQ(world.label->text, "1");
    EXPECT_EQ(world.label->color, Color::Green());
    EXPECT_TRUE(world.mainMenu->ActiveSelf());
    EXPECT_FALSE(world.progressBar->ActiveSelf());
    EXPECT_EQ(world.crystalsTxt->text, "12");
    EXPECT_EQ(world.camera->GetTransform().LocalPosition(), Vec3::Zero());
    EXPECT_FALSE(world.confetti->IsPlaying());
    EXPECT_FALSE(world.animator->GetBool("isDance"));
    // A tween left playing could go on moving what the reset has just put back in place.
    EXPECT_EQ(world.engine.Tweens().PlayingCount(), 0u);
    EXPECT_TRUE(player.IsTutorial);
    EXPECT_FALSE(player.isFinishing || player.isCentered || player.isDancing || player.isStuck ||
                 player.isDead || player.isFalling);
    EXPECT_FLOAT_EQ(player.Multiplier, 11.0f);
    EXPECT_EQ(world.events.entries.back().what, "health:1");

    // The next run starts as the first one did.
    world.StartRun();
    EXPECT_EQ(world.events.Count("run"), 2);
    // 5 and not 25: the finish speed must not carry over into the next run.
    EXPECT_EQ(world.probe->velocity.z, 5.0f);
}

TEST(PlayerOutcomes, ResetAfterDeathBringsTheCharacterBack) {
    PlayerWorld world;
    PlayerController& player = *world.player;
    world.StartRun();
    // 1 - 5 = -4, so this death overshoots 0, unlike the exact one tested above.
    player.PlayerDamage(5);
    world.StepSeconds(2.1);
    ASSERT_EQ(world.events.Count("popup:lose"), 1);

    world.LoadLevel();
    EXPECT_EQ(player.health, 1);
    EXPECT_FALSE(player.isDead);
    EXPECT_TRUE(world.model->ActiveSelf());
    EXPECT_FALSE(world.splat->ActiveSelf());
    EXPECT_EQ(world.label->text, "1");
    world.StartRun();
    EXPECT_EQ(world.probe->velocity.z, 5.0f);
}

}  // namespace
}  // namespace player_test
