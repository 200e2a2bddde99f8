/*
 * Checks what happens when the character runs into a wall, how a wall shows itself with distance,
 * and how a multiplier zone tracks the character. The wall contact is a table test: a row gives
 * the health on both sides, the wall's multiplier and an optional blocker, and one body checks
 * either the broken or the stuck outcome. Each test builds its own TrackWorld, so no state passes
 * between rows.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/track/TrackWorld.h"

namespace track_test {
namespace {

constexpr float kWallZ = 10.0f;

// One row of the table. `label` is the expected price text, and without its first character it is
// also the multiplier as written in the wall events. multiplierAfter is not read for a row that
// breaks.
struct WallCase {
    const char* name;
    int playerHealth;
    int wallHealth;
    float multiplier;
    bool blockerAhead;  // a solid box 1.75 units ahead of the character's ray point
    bool breaks;
    int healthAfter;
    float multiplierAfter;  // when stuck
    const char* label;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// failures instead of its raw bytes.
void PrintTo(const WallCase& row, std::ostream* out) {
    *out << row.name;
}

class WallContact : public testing::TestWithParam<WallCase> {};

TEST_P(WallContact, BreaksOnlyForMoreHealthAndNothingAheadElseStopsTheRun) {
    const WallCase& row = GetParam();
    TrackWorld track;
    // The ray point stands 1 unit up, clear of the ground's top face.
    track.Player().heightRaycastHolder->GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});
    Wall wall = track.AddWall({0.0f, 0.0f, kWallZ}, row.wallHealth, row.multiplier);
    if (row.blockerAhead) {
        GameObject& blocker = track.Child("Blocker", *track.level);
        // The box is 0.5 deep, so its near face is at z 11.25, 1.75 ahead of the character at 9.5.
        // It spans y 0.5 to 1.5, across the ray at height 1. Unlike the bricks it keeps the
        // default layer, so the ray can hit it.
        blocker.GetTransform().SetPosition({0.0f, 1.0f, kWallZ + 1.5f});
        blocker.AddComponent<platform::BoxCollider>().SetSize({1.0f, 1.0f, 0.5f});
    }
    // Set after the world is built, because the level's first frame resets the health to 1.
    track.Player().health = row.playerHealth;
    track.Step();
    EXPECT_EQ(wall.label->text, row.label);
    EXPECT_TRUE(wall.label->enabled);

    track.MovePlayerTo({0.0f, 0.0f, kWallZ - 0.5f});
    track.Step(2);
    ASSERT_TRUE(wall.controller->isTriggered);
    EXPECT_FALSE(wall.label->enabled);
    EXPECT_EQ(track.Player().health, row.healthAfter);
    EXPECT_EQ(track.Player().isStuck, !row.breaks);
    const std::string object = "Wall";
    const std::string shownMultiplier = std::string(row.label).substr(1);
    if (row.breaks) {
        EXPECT_FLOAT_EQ(track.Player().Multiplier, 1.0f);
        EXPECT_EQ(track.Count("wall:break:Wall:" + shownMultiplier), 1);
        const float before = wall.bricks.front()->GetTransform().Position().y;
        // Gives the freed bricks time to rise. The check against `before` shows they are thrown
        // upwards, as bricks merely released would fall.
        track.Step(10);
        for (const platform::RigidBody* brick : wall.bricks)
            EXPECT_FALSE(brick->isKinematic);
        EXPECT_GT(wall.bricks.front()->GetTransform().Position().y, before + 0.1f);
    } else {
        // A stuck run gets the wall's multiplier less one: 2 gives 1, 1.5 gives 0.5 and 1 gives 0.
        EXPECT_FLOAT_EQ(track.Player().Multiplier, row.multiplierAfter);
        EXPECT_EQ(track.Count("wall:stuck:Wall:" + shownMultiplier), 1);
        for (const platform::RigidBody* brick : wall.bricks)
            EXPECT_TRUE(brick->isKinematic);
    }
    EXPECT_EQ(track.Count("contact:wall:Wall:" + std::to_string(row.healthAfter)), 1);

    // One contact only, and the label stays off when the character goes away and comes back.
    track.MovePlayerTo({0.0f, 0.0f, 0.0f});
    track.Step(2);
    track.MovePlayerTo({0.0f, 0.0f, kWallZ - 0.5f});
    track.Step(2);
    EXPECT_EQ(track.Player().health, row.healthAfter);
    EXPECT_FALSE(wall.label->enabled);
    // The health check alone can't show a repeat for a stuck row, since sticking costs no health.
    // A second contact would raise this count to 2.
    EXPECT_EQ(track.Count("contact:wall:Wall:" + std::to_string(row.healthAfter)), 1);
}

// Health 5 against 5 sticks, while 6 breaks through and keeps 6 - 5 = 1. With 9 the wall would
// break, but the blocker stops the run. The names become part of the test names, so they must be
// unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Rows, WallContact,
    testing::Values(WallCase{"EqualHealthSticks", 5, 5, 2.0f, false, false, 5, 1.0f, "X2"},
                    WallCase{"OneMoreBreaksAndLeavesOne", 6, 5, 2.0f, false, true, 1, 0.0f, "X2"},
                    WallCase{"LessHealthSticksAtZero", 3, 5, 1.0f, false, false, 3, 0.0f, "X1"},
                    WallCase{"SomethingAheadSticks", 9, 5, 1.5f, true, false, 9, 0.5f, "X1.5"}),
    [](const testing::TestParamInfo<WallCase>& row) { return std::string(row.param.name); });

TEST(WallDistance, AFarWallShowsItsBricksWhenNearAndItsLabelFollowsTheDistance) {
    TrackWorld track;
    Wall wall = track.AddWall({0.0f, 0.0f, 60.0f}, 5, 3.0f);
    track.Step();
    for (const platform::RigidBody* brick : wall.bricks)
        EXPECT_FALSE(brick->Object().ActiveSelf());
    EXPECT_FALSE(wall.label->enabled);

    // 45 units from the wall, near enough for both the bricks and the label.
    track.MovePlayerTo({0.0f, 0.0f, 15.0f});
    track.Step();
    for (const platform::RigidBody* brick : wall.bricks)
        EXPECT_TRUE(brick->Object().ActiveSelf());
    EXPECT_TRUE(wall.label->enabled);

    // Far again: the label goes off, the bricks stay.
    track.MovePlayerTo({0.0f, 0.0f, 0.0f});
    track.Step();
    EXPECT_FALSE(wall.label->enabled);
    for (const platform::RigidBody* brick : wall.bricks)
        EXPECT_TRUE(brick->Object().ActiveSelf());
}

TEST(WinMultiplier, ReportsThePlayerInsideUntilItLeaves) {
    TrackWorld track;
    auto& zone = track.AddPickup<WinMultiplierControllerScript>("X3", {0.0f, 0.0f, 10.0f});
    zone.multiplier = 3;
    GameObject& other = track.Child("Crate", *track.level);
    // Starts above the zone, whose box ends at y 2, and drops into it. The crate carries no
    // "Player" tag, so it must not be reported.
    other.GetTransform().SetPosition({0.0f, 3.0f, 10.0f});
    other.AddComponent<platform::RigidBody>();
    other.AddComponent<platform::BoxCollider>().SetSize(Vec3::Uniform(0.5f));
    track.Step(30);  // the crate falls through the zone
    EXPECT_FALSE(zone.IsUserTrigger());

    // The second pass shows that the inside flag is set again on re-entry, although the event is
    // recorded once.
    for (int pass = 0; pass < 2; ++pass) {
        track.MovePlayerTo({0.0f, 0.0f, 10.0f});
        track.Step(2);
        EXPECT_TRUE(zone.IsUserTrigger());
        track.MovePlayerTo({0.0f, 0.0f, 0.0f});
        track.Step(2);
        EXPECT_FALSE(zone.IsUserTrigger());
    }
    // The watcher hears of the first entry only.
    EXPECT_EQ(track.Count("contact:multiplier:X3:1"), 1);
}

}  // namespace
}  // namespace track_test
