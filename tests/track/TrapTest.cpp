/*
 * Checks the objects that hurt or decorate the track: traps that cost health, a crusher moved by
 * tweens between two points, and groups that stay hidden until the character comes near. The local
 * builders create an object switched off, wire its controller and then switch it on, so the first
 * frame finds the fields filled. The tests then move the character or let time pass and read
 * positions, active states and controller flags. Timings are compared with a tolerance of a few
 * frames, since arrivals are seen on frame boundaries.
 */
#include <gtest/gtest.h>

#include "platform/tween/TweenEngine.h"
#include "tests/track/TrackWorld.h"

namespace track_test {
namespace {

// Health goes 10, then 7 after the small trap, then 0. The big trap costs 7, exactly what is left,
// which shows that equal health already ends the run.
TEST(Trap, TheFirstContactCostsItsHealthAndOneAtLeastThePlayersEndsTheRun) {
    TrackWorld track;
    track.AddSecondPlayerCollider();
    track.Player().health = 10;
    TrapControllerScript& small = track.AddTrap({0.0f, 0.0f, 6.0f}, 3);
    TrapControllerScript& big = track.AddTrap({0.0f, 0.0f, 20.0f}, 7);
    track.Step();

    // Both "Player" colliders enter, leave and enter again: one hit.
    for (int pass = 0; pass < 2; ++pass) {
        track.MovePlayerTo({0.0f, 0.0f, 6.0f});
        track.Step(2);
        track.MovePlayerTo({0.0f, 0.0f, 0.0f});
        track.Step(2);
    }
    EXPECT_TRUE(small.isTriggered);
    EXPECT_EQ(track.Player().health, 7);
    EXPECT_EQ(track.Count("contact:trap:Trap:7"), 1);

    track.MovePlayerTo({0.0f, 0.0f, 20.0f});
    track.Step(2);
    EXPECT_EQ(track.Player().health, 0);
    EXPECT_TRUE(track.Player().isDead);
    EXPECT_EQ(track.Count("end:death"), 1);
    EXPECT_TRUE(big.isTriggered);
}

TEST(Trap, AFarModelIsShownOnceThePlayerComesWithinItsRadius) {
    TrackWorld track;
    TrapControllerScript& trap = track.AddTrap({0.0f, 0.0f, 60.0f}, 2);
    track.Step();
    EXPECT_FALSE(trap.model->ActiveSelf());
    track.MovePlayerTo({0.0f, 0.0f, 12.5f});  // 47.5 away
    track.Step();
    EXPECT_TRUE(trap.model->ActiveSelf());
    // The trap is now 90 units away, farther than when it was hidden, and its model still stays
    // on: showing is one-way.
    track.MovePlayerTo({0.0f, 0.0f, -30.0f});
    track.Step();
    EXPECT_TRUE(trap.model->ActiveSelf());
}

// The controller sits on the parent object, and `trap` is the child block that it moves. `start`
// and `end` may be the same object.
struct Mover {
    TrapVerticalController* controller = nullptr;
    GameObject* trap = nullptr;
    GameObject* start = nullptr;
    GameObject* end = nullptr;
};

// A crusher that rises from y 0 to y 4 and back; the path points stand 20 units to the side.
Mover AddMover(TrackWorld& track, float delay, float duration, bool samePoints = false) {
    Mover m;
    GameObject& object = track.Inactive("Crusher", track.level);
    object.GetTransform().SetPosition({20.0f, 0.0f, 10.0f});
    m.trap = &track.Child("Block", object);
    m.start = &track.Child("Start", object);
    m.end = samePoints ? m.start : &track.Child("End", object);
    // With a single shared point, that point is raised to y 4. Left at 0 it would coincide with
    // the block, and no movement could be seen.
    if (!samePoints)
        m.end->GetTransform().SetLocalPosition({0.0f, 4.0f, 0.0f});
    else
        m.start->GetTransform().SetLocalPosition({0.0f, 4.0f, 0.0f});
    m.controller = &object.AddComponent<TrapVerticalController>();
    m.controller->trap = m.trap;
    m.controller->startPoint = m.start;
    m.controller->endPoint = m.end;
    m.controller->delay = delay;
    m.controller->duration = duration;
    // Switched on last, so the controller doesn't run before its points, delay and duration are
    // set.
    object.SetActive(true);
    return m;
}

// World height. It equals the height above the crusher's own origin, because AddMover puts that at
// y 0.
float Height(const Mover& m) {
    return m.trap->GetTransform().Position().y;
}

TEST(MovingTrap, WaitsItsDelayThenShuttlesBetweenThePoints) {
    TrackWorld track;
    Mover m = AddMover(track, 2.0f, 1.0f);
    track.Step();  // its first frame
    const double started = track.world.Now();
    // The leading step is needed: isArrived is still set from the last arrival, and StepUntil
    // would return at once without waiting for the next leg.
    const auto arrive = [&] {
        track.Step();  // the leg due after the last arrival starts
        return track.world.StepUntil([&] { return m.controller->isArrived; }, 3.0);
    };
    // Just short of the 2 second delay, so the block must not have moved yet.
    track.StepSeconds(1.96);
    EXPECT_FLOAT_EQ(Height(m), 0.0f);

    ASSERT_TRUE(arrive());
    // 2 seconds of delay and 1 of travel. The return leg below adds 1 more and no second delay.
    EXPECT_NEAR(track.world.Now() - started, 3.0, 0.03);
    EXPECT_NEAR(Height(m), 4.0f, 1e-4f);
    EXPECT_EQ(m.controller->lastPoint.Get(), m.end);
    // Back one leg and at most two frames later.
    ASSERT_TRUE(arrive());
    EXPECT_NEAR(track.world.Now() - started, 4.0, 0.05);
    EXPECT_NEAR(Height(m), 0.0f, 1e-4f);
    EXPECT_EQ(m.controller->lastPoint.Get(), m.start);

    // A point moved during a leg changes the next leg only.
    track.Step();
    // Halfway through the upward leg, whose target was fixed at y 4 when it started. The block
    // therefore still stops at 4, goes back to 0, and rises to 8 on the following trip.
    track.StepSeconds(0.5);
    m.end->GetTransform().SetLocalPosition({0.0f, 8.0f, 0.0f});
    ASSERT_TRUE(track.world.StepUntil([&] { return m.controller->isArrived; }, 3.0));
    EXPECT_NEAR(Height(m), 4.0f, 1e-4f);
    ASSERT_TRUE(arrive());
    EXPECT_NEAR(Height(m), 0.0f, 1e-4f);
    ASSERT_TRUE(arrive());
    EXPECT_NEAR(Height(m), 8.0f, 1e-4f);
}

TEST(MovingTrap, AKillOfAllTweensFreezesItForGood) {
    TrackWorld track;
    Mover m = AddMover(track, 0.0f, 1.0f);
    track.Step();
    // Half of a 1 second leg with no delay, so the kill catches the block between its points.
    track.StepSeconds(0.5);
    track.world.engine.Tweens().KillAll();
    const float frozenAt = Height(m);
    // Proves the block was already moving. Otherwise a crusher that never started would pass the
    // checks below.
    EXPECT_GT(frozenAt, 0.1f);
    track.StepSeconds(3.0);
    EXPECT_FLOAT_EQ(Height(m), frozenAt);
    // The killed leg doesn't count as an arrival, and without one no next leg begins.
    EXPECT_FALSE(m.controller->isArrived);
}

TEST(MovingTrap, OneObjectAsBothPointsMovesThereOnceThenStays) {
    TrackWorld track;
    Mover m = AddMover(track, 0.5f, 0.5f, true);
    track.Step();
    // The delay and the move take 0.5 seconds each, so the block is there after 1.0. The 2 seconds
    // that follow would fit several more legs.
    track.StepSeconds(1.1);
    EXPECT_NEAR(Height(m), 4.0f, 1e-4f);
    track.StepSeconds(2.0);
    EXPECT_NEAR(Height(m), 4.0f, 1e-4f);
    EXPECT_EQ(m.controller->lastPoint.Get(), m.start);
}

// Distance is measured from the character to `anchor`, not to the items or the text.
struct Group {
    DisableOnDistance* controller = nullptr;
    GameObject* anchor = nullptr;
    std::vector<GameObject*> items;
    platform::Text* text = nullptr;
};

Group AddGroup(TrackWorld& track, const Vec3& at, int radius, int items) {
    Group g;
    GameObject& object = track.Inactive("Decor", track.level);
    g.anchor = &track.Child("Anchor", object);
    // Only the anchor is placed. The trees and the sign stay at the group's origin, so a check
    // against their own positions would give other results.
    g.anchor->GetTransform().SetPosition(at);
    for (int i = 0; i < items; ++i)
        g.items.push_back(&track.Child("Tree", object));
    // Made even for a group with items, so a test can see that the text is left alone in that
    // case.
    g.text = &track.Child("Sign", object).AddComponent<platform::Text>();
    g.controller = &object.AddComponent<DisableOnDistance>();
    for (GameObject* item : g.items)
        g.controller->items.emplace_back(item);
    g.controller->text = g.text;
    g.controller->anchor = g.anchor;
    g.controller->disabledRadius = radius;
    object.SetActive(true);
    return g;
}

TEST(DistanceGroup, ItemsOrElseTheTextAreShownOnceThePlayerComesNear) {
    TrackWorld track;
    // Three groups with radius 20: trees 30 units down the track, the same without items so that
    // the text is hidden instead, and one whose anchor is near enough from the start.
    Group trees = AddGroup(track, {0.0f, 0.0f, 30.0f}, 20, 2);
    Group sign = AddGroup(track, {0.0f, 0.0f, 30.0f}, 20, 0);
    Group near = AddGroup(track, {0.0f, 0.0f, 10.0f}, 20, 1);
    track.Step();
    for (GameObject* tree : trees.items)
        EXPECT_FALSE(tree->ActiveSelf());
    // With items present the text is not touched, whereas the group without items switches its
    // text off.
    EXPECT_TRUE(trees.text->enabled);
    EXPECT_FALSE(sign.text->enabled);
    EXPECT_TRUE(near.items.front()->ActiveSelf());
    EXPECT_FALSE(near.controller->isHidden);

    // 15 units from the anchors at z 30, inside the radius of 20.
    track.MovePlayerTo({0.0f, 0.0f, 15.0f});
    track.Step();
    for (GameObject* tree : trees.items)
        EXPECT_TRUE(tree->ActiveSelf());
    EXPECT_TRUE(sign.text->enabled);
    EXPECT_FALSE(trees.controller->isHidden);

    // Never hidden again.
    track.MovePlayerTo({0.0f, 0.0f, -40.0f});
    track.Step();
    EXPECT_TRUE(trees.items.front()->ActiveSelf());
    EXPECT_TRUE(sign.text->enabled);
}

TEST(DistanceGroup, RadiusZeroHidesForGoodUnlessThePlayerStandsOnTheAnchor) {
    TrackWorld track;
    // Read from the world instead of assumed, since with radius 0 the smallest offset decides the
    // result.
    const Vec3 playerAt = track.world.playerObject->GetTransform().Position();
    Group hidden = AddGroup(track, playerAt + Vec3{0.0f, 0.0f, 0.01f}, 0, 1);
    Group onAnchor = AddGroup(track, playerAt, 0, 1);
    // Replaced before the first frame. With the character itself as anchor the distance is exactly
    // 0, whatever physics does to its position.
    onAnchor.controller->anchor = track.world.playerObject;  // exactly where the player is
    track.Step();
    EXPECT_FALSE(hidden.items.front()->ActiveSelf());
    EXPECT_TRUE(onAnchor.items.front()->ActiveSelf());

    // Puts the character at the hidden group's anchor point. Once hidden with radius 0, the group
    // doesn't come back.
    track.MovePlayerTo(playerAt + Vec3{0.0f, 0.0f, 0.01f});
    track.Step(3);
    EXPECT_FALSE(hidden.items.front()->ActiveSelf());
    EXPECT_TRUE(hidden.controller->isHidden);
}

}  // namespace
}  // namespace track_test
