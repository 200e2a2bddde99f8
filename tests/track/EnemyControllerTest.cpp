/*
 * Places enemies in a small simulated track, steps time forward and checks how the sign and size
 * of an enemy's health drive its colours, scale, label and effect on the player. Each enemy is set
 * up first and then stepped once before its look is read. After that a test either calls
 * ReverseHealth or BoostUpHealth on the controller, or moves the player onto the enemy and steps
 * again so that the contact happens. Colour changes take time, so the tests read them at once,
 * midway and just after the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "tests/track/TrackWorld.h"

namespace track_test {
namespace {

// Growth per point of health: the expected scale is 1 plus this times the absolute health, so 5
// and -5 are equally large.
constexpr float kScalePerOne = PlayerWorld::kScalePerOne;

// Every colour property the enemy writes, as one renderer shows them.
void ExpectColours(const platform::MeshRenderer& renderer, const EnemyColorConfig& colours) {
    // Three of the five properties share ShadedColor, so a change that misses one of them leaves
    // the shading in the old colour.
    EXPECT_EQ(renderer.GetColor("_Color"), colours.MainColor);
    EXPECT_EQ(renderer.GetColor("_ColorDim"), colours.ShadedColor);
    EXPECT_EQ(renderer.GetColor("_ColorDimSteps"), colours.ShadedColor);
    EXPECT_EQ(renderer.GetColor("_ColorDimCurve"), colours.ShadedColor);
    EXPECT_EQ(renderer.GetColor("_FlatRimColor"), colours.RimColor);
}

float Scale(const Enemy& enemy) {
    return enemy.object->GetTransform().LocalScale().x;
}

// One row of the sign table: the enemy's health, how it looks, and what its touch does to a player
// who starts with 10.
struct KindCase {
    std::int32_t health;
    bool green;
    const char* label;
    bool redBurst;             // the red burst plays, as for a damage hit
    std::int32_t playerAfter;  // from 10
};

class EnemyKinds : public testing::TestWithParam<KindCase> {};

TEST_P(EnemyKinds, TheSignDecidesColoursLabelAndTheKindOfHit) {
    const KindCase& row = GetParam();
    TrackWorld track;
    Enemy enemy = track.AddEnemy({0.0f, 0.0f, 6.0f}, row.health);
    track.Player().health = 10;
    // The first step gives the enemy its colours, size and label, so it has to come before the
    // checks.
    track.Step();

    for (const platform::MeshRenderer* renderer : enemy.renderers)
        ExpectColours(*renderer, row.green ? kGreen : kRed);
    EXPECT_FLOAT_EQ(Scale(enemy), 1.0f + kScalePerOne * static_cast<float>(std::abs(row.health)));
    EXPECT_EQ(enemy.label->text, row.label);
    EXPECT_EQ(enemy.animator->GetBool("isGreen"), row.green);
    EXPECT_EQ(enemy.model->GetTransform().LocalRotation(), platform::Quat::Identity());

    track.MovePlayerTo({0.0f, 0.0f, 6.0f});
    track.Step(2);
    EXPECT_EQ(track.Player().health, row.playerAfter);
    // Exactly one of the two bursts plays, and only once.
    EXPECT_EQ(enemy.redBurst->PlayCount(), row.redBurst ? 1 : 0);
    EXPECT_EQ(enemy.greenBurst->PlayCount(), row.redBurst ? 0 : 1);
    // A damage hit, 0 included, turns the character's label red.
    EXPECT_EQ(track.world.label->color, row.redBurst ? Color::Red() : Color::Green());
    EXPECT_FALSE(enemy.label->enabled);
    // The contact is recorded once, with the player's health after the hit: the first row gives
    // "contact:enemy:Enemy:15".
    EXPECT_EQ(track.Count("contact:enemy:Enemy:" + std::to_string(row.playerAfter)), 1);
}

// Zero is the case to watch: it looks green like a positive enemy, yet its touch counts as a
// damage hit that takes 10 to 10.
INSTANTIATE_TEST_SUITE_P(Rows, EnemyKinds,
                         testing::Values(KindCase{5, true, "5", false, 15},
                                         KindCase{-5, false, "-5", true, 5},
                                         KindCase{0, true, "0", true, 10}),
                         [](const testing::TestParamInfo<KindCase>& row) {
                             // Test names may hold only letters, digits and underscores, so the
                             // rows are named in words; "-5" would not be allowed.
                             return row.param.health > 0   ? std::string("Positive")
                                    : row.param.health < 0 ? std::string("Negative")
                                                           : std::string("Zero");
                         });

TEST(EnemyColours, AReversalInTheMiddleOfAFadeJumpsToWhereTheFadeWasHeading) {
    TrackWorld track;
    Enemy enemy = track.AddEnemy({0.0f, 0.0f, 6.0f}, 5, 0.5f);
    track.Step();
    const platform::MeshRenderer& renderer = *enemy.renderers.front();

    enemy.controller->ReverseHealth();  // green -> red, over 0.5 s
    EXPECT_EQ(enemy.controller->health, -5);
    EXPECT_FALSE(enemy.animator->GetBool("isGreen"));
    // 0.2 s into a fade of 0.5 s, so the red part must be clearly between its two ends.
    track.StepSeconds(0.2);
    const Color midway = renderer.GetColor("_Color");
    EXPECT_GT(midway.r, 0.2f);
    EXPECT_LT(midway.r, 0.8f);

    // The half-finished fade is not continued from its mixed colour: it snaps to full red, and the
    // new fade to green starts there.
    enemy.controller->ReverseHealth();  // back to green, starting from red
    ExpectColours(renderer, kRed);
    EXPECT_TRUE(enemy.animator->GetBool("isGreen"));
    track.StepSeconds(0.2);
    EXPECT_GT(renderer.GetColor("_Color").r, 0.2f);
    EXPECT_LT(renderer.GetColor("_Color").r, 0.8f);
    // 0.2 + 0.32 = 0.52 s, just past the 0.5 s the fade takes.
    track.StepSeconds(0.32);
    ExpectColours(renderer, kGreen);
    // The label keeps the number of the first frame.
    EXPECT_EQ(enemy.label->text, "5");
}

TEST(EnemyColours, AReversalLongAfterTheLastFadeStillFadesOverTime) {
    TrackWorld track;
    Enemy enemy = track.AddEnemy({0.0f, 0.0f, 6.0f}, 5, 0.5f);
    // The next fade must count its time from the reversal. If the idle time counted too, the
    // colour would jump straight to red and the midway check would fail.
    track.StepSeconds(2.0);  // the first fade ended long ago: nothing is left to step
    const platform::MeshRenderer& renderer = *enemy.renderers.front();
    ExpectColours(renderer, kGreen);

    enemy.controller->BoostUpHealth(false);  // not boosted: changes nothing
    track.StepSeconds(0.2);
    ExpectColours(renderer, kGreen);

    enemy.controller->ReverseHealth();
    track.StepSeconds(0.2);
    const Color midway = renderer.GetColor("_Color");
    EXPECT_GT(midway.r, 0.2f);
    EXPECT_LT(midway.r, 0.8f);
    track.StepSeconds(0.4);
    ExpectColours(renderer, kRed);
    track.StepSeconds(2.0);
    // Health is -5 by now, so the boost flips it and starts a fade; on a green enemy it would
    // change nothing.
    enemy.controller->BoostUpHealth(true);  // red turns green, fading again
    track.StepSeconds(0.2);
    EXPECT_LT(renderer.GetColor("_Color").r, 0.8f);
    EXPECT_GT(renderer.GetColor("_Color").r, 0.2f);
    track.StepSeconds(0.4);
    ExpectColours(renderer, kGreen);
}

TEST(EnemyColours, TwoReversalsInOneFrameRestoreHealthButFadeFromRed) {
    TrackWorld track;
    Enemy enemy = track.AddEnemy({0.0f, 0.0f, 6.0f}, 5, 0.5f);
    track.Step();

    // No step runs between the calls. Health goes 5, -5, 5, while the second call snaps the
    // colours to red, where the first fade was heading, so a healthy green enemy is red for the
    // moment.
    enemy.controller->ReverseHealth();
    enemy.controller->ReverseHealth();
    EXPECT_EQ(enemy.controller->health, 5);
    EXPECT_TRUE(enemy.animator->GetBool("isGreen"));
    for (const platform::MeshRenderer* renderer : enemy.renderers)
        ExpectColours(*renderer, kRed);
    EXPECT_FLOAT_EQ(Scale(enemy), 1.0f + kScalePerOne * 5);

    track.StepSeconds(0.52);
    for (const platform::MeshRenderer* renderer : enemy.renderers)
        ExpectColours(*renderer, kGreen);
}

TEST(EnemyColours, AChangeOfNoLengthJumpsAndAnEnemyWithoutRenderersOnlyScales) {
    // NaN is false in every ordered comparison, so a plain test for "zero or less" would let it
    // through to the fade arithmetic.
    for (float seconds : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        TrackWorld track;
        Enemy enemy = track.AddEnemy({0.0f, 0.0f, 6.0f}, 4, seconds);
        // The last argument asks for no renderers, so colour changes have nothing to write to.
        Enemy bare = track.AddEnemy({2.0f, 0.0f, 6.0f}, 4, seconds, 0);
        track.Step();
        ExpectColours(*enemy.renderers.front(), kGreen);

        enemy.controller->ReverseHealth();
        bare.controller->ReverseHealth();
        // Checked before any step: a change with no length is applied within the call itself, and
        // the step after it must leave the colours alone.
        ExpectColours(*enemy.renderers.front(), kRed);
        track.Step();
        ExpectColours(*enemy.renderers.front(), kRed);
        EXPECT_FLOAT_EQ(Scale(bare), 1.0f + kScalePerOne * 4);
    }
}

TEST(EnemyContact, ASurvivedContactAbsorbsTheFigureWhichIsGoneOneSecondLater) {
    TrackWorld track;
    // The absorbed figure flies to this point, so a height of 1.5 tells its arrival apart from
    // resting at the player's origin.
    track.Player().flyCenter->GetTransform().SetLocalPosition({0.0f, 1.5f, 0.0f});
    Enemy enemy = track.AddEnemy({0.0f, 0.0f, 6.0f}, 3);
    track.Step();
    // These references turn false once their object is gone, so they can still be asked after the
    // removal, when the plain pointers in enemy can no longer be used.
    const platform::ObjectRef enemyRef(enemy.object);
    const platform::ObjectRef modelRef(enemy.model);

    track.MovePlayerTo({0.0f, 0.0f, 6.0f});
    // Stops at the step in which the contact happens, so that contactAt can serve as the start for
    // the one-second check.
    ASSERT_TRUE(track.world.StepUntil([&] { return enemy.controller->isTriggered; }, 0.1));
    const double contactAt = track.world.Now();
    // The player starts with 1, and 1 + 3 = 4.
    EXPECT_EQ(track.Player().health, 4);
    EXPECT_TRUE(enemy.controller->isConsumed);
    EXPECT_TRUE(enemy.animator->GetBool("isConsume"));
    // The figure now hangs under the player, so it keeps following while it shrinks.
    EXPECT_EQ(enemy.model->GetTransform().Parent(), &track.world.playerObject->GetTransform());

    // Absorbed: reversals leave it alone.
    enemy.controller->ReverseHealth();
    EXPECT_EQ(enemy.controller->health, 3);

    track.StepSeconds(0.52);
    ASSERT_TRUE(modelRef);
    EXPECT_NEAR(Distance(modelRef->GetTransform().LocalPosition(), Vec3{0.0f, 1.5f, 0.0f}), 0.0f,
                1e-4f);
    EXPECT_NEAR(modelRef->GetTransform().LocalScale().x, 0.0f, 1e-4f);

    ASSERT_TRUE(track.world.StepUntil([&] { return !enemyRef; }, 2.0));
    EXPECT_NEAR(track.world.Now() - contactAt, 1.0, 0.03);
    // The figure is no longer a child of the enemy, so its removal is checked separately.
    EXPECT_FALSE(modelRef);
}

TEST(EnemyContact, AContactThatKillsLeavesTheEnemyInPlaceWithItsLabelOff) {
    TrackWorld track;
    Enemy enemy = track.AddEnemy({0.0f, 0.0f, 6.0f}, -3);
    track.Step();
    const platform::ObjectRef enemyRef(enemy.object);

    track.MovePlayerTo({0.0f, 0.0f, 6.0f});
    track.Step(2);
    // 1 - 3 = -2, so the player dies and the enemy is triggered but not consumed.
    EXPECT_EQ(track.Player().health, -2);
    EXPECT_TRUE(track.Player().isDead);
    EXPECT_TRUE(enemy.controller->isTriggered);
    EXPECT_FALSE(enemy.controller->isConsumed);
    EXPECT_FALSE(enemy.label->enabled);
    EXPECT_FALSE(enemy.animator->GetBool("isConsume"));
    EXPECT_EQ(enemy.model->GetTransform().Parent(), &enemy.object->GetTransform());

    // Well past the second after which an absorbed enemy is removed.
    track.StepSeconds(2.0);
    EXPECT_TRUE(enemyRef);
    // Being consumed is what stops a reversal, not being triggered: this enemy has been touched
    // and still flips from -3 to 3.
    enemy.controller->ReverseHealth();  // still reacts
    EXPECT_EQ(enemy.controller->health, 3);
    EXPECT_TRUE(enemy.animator->GetBool("isGreen"));
}

TEST(EnemyContact, OnlyTheFirstPlayerContactCounts) {
    TrackWorld track;
    track.AddSecondPlayerCollider();
    Enemy enemy = track.AddEnemy({0.0f, 0.0f, 6.0f}, -2);
    track.Player().health = 10;
    track.Step();

    // Two "Player" colliders enter in one step; then the character leaves and comes back.
    track.MovePlayerTo({0.0f, 0.0f, 6.0f});
    track.Step(2);
    track.MovePlayerTo({0.0f, 0.0f, 0.0f});
    track.Step(2);
    track.MovePlayerTo({0.0f, 0.0f, 6.0f});
    track.Step(2);
    // 10 - 2 = 8. Counting the second collider or the return visit as well would give 6 or less.
    EXPECT_EQ(track.Player().health, 8);
    EXPECT_EQ(enemy.redBurst->PlayCount(), 1);
    EXPECT_EQ(track.Count("contact:enemy:Enemy:8"), 1);
}

TEST(EnemyDistance, AFarFigureIsShownOnceThePlayerComesWithinItsRadiusAndStaysShown) {
    TrackWorld track;
    // The pair brackets the radius: at 47.5 the figure is shown, at about 48.6 (3 across, 48.5
    // ahead) it is hidden.
    Enemy near = track.AddEnemy({0.0f, 0.0f, 47.5f}, 2);
    Enemy beyond = track.AddEnemy({3.0f, 0.0f, 48.5f}, -2);
    track.Step();
    EXPECT_TRUE(near.model->ActiveSelf());
    EXPECT_FALSE(near.controller->isHidden);
    EXPECT_FALSE(beyond.model->ActiveSelf());
    EXPECT_TRUE(beyond.controller->isHidden);
    // A hidden figure still gets its colours and size.
    ExpectColours(*beyond.renderers.front(), kRed);

    // Brings the distance down to 48.5 - 1.5 = 47, inside the radius.
    track.MovePlayerTo({3.0f, 0.0f, 1.5f});
    track.Step();
    EXPECT_TRUE(beyond.model->ActiveSelf());
    EXPECT_FALSE(beyond.animator->GetBool("isGreen"));

    // Both figures are now more than 56 away, yet they stay visible: showing is one-way.
    track.MovePlayerTo({3.0f, 0.0f, -9.0f});
    track.Step();
    EXPECT_TRUE(beyond.model->ActiveSelf());
    EXPECT_TRUE(near.model->ActiveSelf());
}

TEST(EnemyBoost, BoostingTurnsRedGreenAndUndoingFlipsWhateverTheSignIsNow) {
    TrackWorld track;
    Enemy green = track.AddEnemy({-2.0f, 0.0f, 6.0f}, 4, 0.0f);
    Enemy red = track.AddEnemy({2.0f, 0.0f, 6.0f}, -4, 0.0f);
    track.Step();

    // A green enemy has nothing to gain, so it is not marked as boosted and the undo that follows
    // leaves it at 4.
    green.controller->BoostUpHealth(true);
    EXPECT_EQ(green.controller->health, 4);
    EXPECT_FALSE(green.controller->isBoosted);
    green.controller->BoostUpHealth(false);
    EXPECT_EQ(green.controller->health, 4);

    red.controller->BoostUpHealth(true);
    EXPECT_EQ(red.controller->health, 4);
    EXPECT_TRUE(red.animator->GetBool("isGreen"));
    red.controller->ReverseHealth();  // a reverse booster turns it red again
    // Undoing flips the current sign instead of restoring the old one: -4 became 4 by the boost,
    // -4 by the reversal and 4 again here, so an enemy that began red ends green.
    red.controller->BoostUpHealth(false);
    EXPECT_EQ(red.controller->health, 4);
    EXPECT_FALSE(red.controller->isBoosted);
    track.Step();
    ExpectColours(*red.renderers.front(), kGreen);
}

TEST(EnemyHealth, TheMostNegativeHealthFlipsToTheLargestInsteadOfOverflowing) {
    TrackWorld track;
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    Enemy flipped = track.AddEnemy({-2.0f, 0.0f, 6.0f}, kMin);
    Enemy touched = track.AddEnemy({2.0f, 0.0f, 20.0f}, kMin);
    track.Step();

    // Negating the smallest int32 overflows, since its positive counterpart does not exist, so the
    // result is held at 2147483647.
    flipped.controller->ReverseHealth();
    EXPECT_EQ(flipped.controller->health, kMax);
    track.Player().health = 100;
    track.MovePlayerTo({2.0f, 0.0f, 20.0f});
    track.Step(2);
    // The damage is held to the same limit: 100 - 2147483647 = -2147483547, which still fits.
    EXPECT_EQ(track.Player().health, 100 - kMax);
    EXPECT_TRUE(track.Player().isDead);
}

TEST(EnemyData, AnEnemyWithoutItsReferencesRunsWithoutThem) {
    TrackWorld track;
    Enemy enemy = track.AddEnemy({0.0f, 0.0f, 60.0f}, 2);
    EnemyController& c = *enemy.controller;
    c.enemyAnimator = {};
    c.model = {};
    // One empty entry, not an empty list, so the loop over the renderers does run and meets a
    // missing one.
    c.enemyMeshRenderer = {{}};
    c.healthLbl = {};
    c.consumeParticles = {};
    c.consumeRedParticles = {};
    track.Step();
    c.ReverseHealth();
    // From 60 away to 40, which crosses the radius and runs the showing of a figure that is not
    // there.
    track.MovePlayerTo({0.0f, 0.0f, 20.0f});
    track.Step();
    track.MovePlayerTo({0.0f, 0.0f, 60.0f});
    // Long enough for an absorbed enemy to be removed. The reversal made health -2 and the player
    // drops from 1 to -1, so the enemy stays and c can still be read.
    track.StepSeconds(1.2);
    EXPECT_TRUE(c.isTriggered);
    EXPECT_EQ(track.Player().health, -1);
}

}  // namespace
}  // namespace track_test
