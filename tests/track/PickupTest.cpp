/*
 * Brings the character into contact with crystals, magnets and reverse boosters in a headless
 * world and checks the traces: counters, reparented models, destroyed objects, haptics and
 * recorded events. Objects are placed away from the character and given a first frame, and then
 * the character is moved to them and the world stepped until the contact has landed. Where
 * destruction matters, an ObjectRef is taken before the contact, because the raw pointer can't
 * tell whether the object still exists.
 */
#include <gtest/gtest.h>

#include "platform/services/RecordingHaptics.h"
#include "tests/track/TrackWorld.h"

namespace track_test {
namespace {

using platform::HapticType;

// Selection haptics since the track was built (the game plays one as it starts).
class Selections {
  public:
    explicit Selections(TrackWorld& track)
        : haptics_(&track.world.engine.Haptics()), before_(Now()) {}
    int operator()() const { return Now() - before_; }

  private:
    int Now() const { return haptics_->Count(HapticType::Selection); }
    // Must stay declared above before_: members are initialised in declaration order, and before_
    // is filled by Now(), which reads this pointer.
    const platform::RecordingHaptics* haptics_;
    int before_;
};

TEST(Crystal, APickCountsItLeavesItsBurstAndFliesTheModelIntoThePlayer) {
    TrackWorld track;
    // A height other than zero, so that the later position check can tell a model that flew to
    // this point from one left at the character's origin.
    track.Player().flyCenter->GetTransform().SetLocalPosition({0.0f, 1.5f, 0.0f});
    Crystal crystal = track.AddCrystal({0.0f, 0.0f, 6.0f});
    track.Step();
    const platform::ObjectRef crystalRef(crystal.object);
    const platform::ObjectRef modelRef(crystal.model);

    track.MovePlayerTo({0.0f, 0.0f, 6.0f});
    // Stops at the first frame that shows the pick, so pickedAt is at most a frame late and the
    // one-second lifetime below can be measured from it.
    ASSERT_TRUE(track.world.StepUntil([&] { return crystal.controller->isTriggered; }, 0.1));
    const double pickedAt = track.world.Now();
    EXPECT_EQ(track.Player().CrystalsCount, 1);
    EXPECT_EQ(track.world.crystalsTxt->text, "1");
    // The burst is moved from the crystal to the level, otherwise it would be destroyed together
    // with the crystal.
    EXPECT_EQ(crystal.burst->GetTransform().Parent(), &track.level->GetTransform());
    EXPECT_EQ(crystal.burst->PlayCount(), 1);
    EXPECT_EQ(crystal.model->GetTransform().Parent(), &track.world.playerObject->GetTransform());
    EXPECT_EQ(track.Count("contact:crystal:Crystal:1"), 1);
    // It keeps its world size under the grown character.
    const float underPlayer = crystal.model->GetTransform().LocalScale().x;
    // The model's local scale is now relative to the character. With a character scaled to 2, for
    // example, it would have to be 0.4 to keep the 0.8 set by AddCrystal.
    EXPECT_NEAR(underPlayer * track.world.playerObject->GetTransform().LocalScale().x, 0.8f, 1e-4f);

    // Long enough for the flight to end, yet well before the crystal goes at about one second, so
    // the model can still be read.
    track.StepSeconds(0.52);
    ASSERT_TRUE(modelRef);
    EXPECT_NEAR(Distance(modelRef->GetTransform().LocalPosition(), Vec3{0.0f, 1.5f, 0.0f}), 0.0f,
                1e-4f);
    // The flight also shrinks the model, to half the local scale it had just after the
    // reparenting.
    EXPECT_NEAR(modelRef->GetTransform().LocalScale().x, underPlayer / 2.0f, 1e-4f);

    ASSERT_TRUE(track.world.StepUntil([&] { return !crystalRef; }, 2.0));
    EXPECT_NEAR(track.world.Now() - pickedAt, 1.0, 0.03);
    EXPECT_FALSE(modelRef);
    // The burst outlives the crystal, and no second pick happened on the way.
    EXPECT_TRUE(crystal.burst->Object().ActiveInHierarchy());
    EXPECT_EQ(track.Player().CrystalsCount, 1);
}

TEST(Crystal, AFarCrystalShowsItsModelWhenNearButItsDustStaysOff) {
    TrackWorld track;
    Crystal near = track.AddCrystal({0.0f, 0.0f, 40.0f});
    Crystal far = track.AddCrystal({0.0f, 0.0f, 60.0f});
    track.Step();
    EXPECT_TRUE(near.model->ActiveSelf());
    EXPECT_TRUE(near.dust->ActiveSelf());
    EXPECT_FALSE(far.model->ActiveSelf());
    EXPECT_FALSE(far.dust->ActiveSelf());

    // The far crystal is now 40 units away and the near one 20. The far model comes on, but its
    // dust doesn't follow, while dust that was on from the first frame stays on.
    track.MovePlayerTo({0.0f, 0.0f, 20.0f});
    track.Step();
    EXPECT_TRUE(far.model->ActiveSelf());
    EXPECT_FALSE(far.dust->ActiveSelf());
    EXPECT_TRUE(near.dust->ActiveSelf());
}

// The magnet's collider is 6 units wide: these objects stand 2.5 units to the side, out of the
// character's reach but inside the magnet's.
TEST(Magnet, ItsColliderPicksCrystalsAndNothingElse) {
    TrackWorld track;
    const Selections selections(track);
    // Neither the enemy nor the trap could go unnoticed: absorbing -3 would leave 7 and the trap's
    // 4 would leave 6, so the final check for 10 covers both.
    track.Player().health = 10;
    auto& magnet = track.AddPickup<MagnetBoosterControllerScript>("Magnet", {0.0f, 0.0f, 6.0f});
    Crystal crystal = track.AddCrystal({2.5f, 0.0f, 20.0f});
    Crystal both = track.AddCrystal({0.0f, 0.0f, 30.0f});
    Enemy enemy = track.AddEnemy({-2.5f, 0.0f, 20.0f}, -3);
    TrapControllerScript& trap = track.AddTrap({2.5f, 0.0f, 30.0f}, 4);
    auto& reverse =
        track.AddPickup<ReverseBoosterControllerScript>("Reverse", {-2.5f, 0.0f, 30.0f});
    track.Step();
    const platform::ObjectRef magnetRef(&magnet.Object());
    const platform::ObjectRef reverseRef(&reverse.Object());

    track.MovePlayerTo({0.0f, 0.0f, 6.0f});
    track.Step(2);
    EXPECT_FALSE(magnetRef);
    // Counted from the construction of `selections`, so the haptic played as the game starts is
    // not in it.
    EXPECT_EQ(selections(), 1);
    EXPECT_TRUE(track.world.booster->ActiveSelf());
    // The last part of the event equals the health set above.
    EXPECT_EQ(track.Count("contact:magnet:Magnet:10"), 1);

    // The crystal's box spans x 2 to 3, within the magnet's half width of 3. The enemy's box spans
    // -3.5 to -1.5, so the magnet overlaps it as well and has to ignore it.
    track.MovePlayerTo({0.0f, 0.0f, 20.0f});
    track.Step(2);
    EXPECT_TRUE(crystal.controller->isTriggered);
    EXPECT_EQ(crystal.model->GetTransform().Parent(), &track.world.playerObject->GetTransform());
    EXPECT_FALSE(enemy.controller->isTriggered);

    // The character and the magnet touch this crystal in the same step: it counts once.
    track.MovePlayerTo({0.0f, 0.0f, 30.0f});
    track.Step(2);
    EXPECT_TRUE(both.controller->isTriggered);
    // One from the side crystal and one from the crystal that both colliders touched. A double
    // count would give 3.
    EXPECT_EQ(track.Player().CrystalsCount, 2);
    EXPECT_FALSE(trap.isTriggered);
    EXPECT_TRUE(reverseRef);  // a fired booster is destroyed
    EXPECT_EQ(track.Player().health, 10);
    EXPECT_EQ(selections(), 1);
}

TEST(Magnet, ASecondPlayerColliderDoesNotRestartTheTimer) {
    TrackWorld track;
    const Selections selections(track);
    track.AddSecondPlayerCollider();
    track.AddPickup<MagnetBoosterControllerScript>("Magnet", {0.0f, 0.0f, 6.0f});
    track.Step();

    track.MovePlayerTo({0.0f, 0.0f, 6.0f});
    // Waits for the pickup to take effect before the timer is overwritten, or the pickup itself
    // would replace the mark.
    ASSERT_TRUE(track.world.StepUntil([&] { return track.Player().magnetTimer > 0.0f; }, 0.1));
    // The countdown only runs in a run: mark the timer and see that nothing restarts it.
    track.Player().magnetTimer = 1.0f;
    track.Step(3);
    track.MovePlayerTo({0.0f, 0.0f, 0.0f});
    track.Step(2);
    track.MovePlayerTo({0.0f, 0.0f, 6.0f});
    track.Step(2);
    // A restart would put the timer back to its full length, and the mark of 1 would be lost.
    EXPECT_FLOAT_EQ(track.Player().magnetTimer, 1.0f);
    EXPECT_EQ(selections(), 1);
    EXPECT_EQ(track.Count("contact:magnet:Magnet:1"), 1);
}

TEST(Reverse, FlipsEveryListedEnemyHiddenOnesTooAndSkipsAbsorbedAndDestroyedOnes) {
    TrackWorld track;
    const Selections selections(track);
    track.AddSecondPlayerCollider();
    track.Player().health = 20;
    // Four enemies for four states at the moment of reversal: destroyed, absorbed but still
    // flying, visible, and hidden by distance. AddEnemy lists all of them in the level
    // description, which is where the destroyed one leaves its entry.
    Enemy gone = track.AddEnemy({0.0f, 0.0f, 6.0f}, 2);
    Enemy flying = track.AddEnemy({0.0f, 0.0f, 12.0f}, 3);
    // Zero change time lets the new colour be checked right after the reversal. At x -4 the
    // enemy's box ends at -3, clear of the character's path.
    Enemy green = track.AddEnemy({-4.0f, 0.0f, 30.0f}, 4, 0.0f);
    Enemy hidden = track.AddEnemy({4.0f, 0.0f, 90.0f}, -5, 0.0f);
    auto& reverse = track.AddPickup<ReverseBoosterControllerScript>("Reverse", {0.0f, 0.0f, 18.0f});
    track.Step();
    const platform::ObjectRef goneRef(gone.object);
    const platform::ObjectRef reverseRef(&reverse.Object());
    ASSERT_TRUE(hidden.controller->isHidden);

    // One enemy absorbed long enough ago to be destroyed, one still flying into the player.
    track.MovePlayerTo({0.0f, 0.0f, 6.0f});
    track.StepSeconds(1.2);
    ASSERT_FALSE(goneRef);
    track.MovePlayerTo({0.0f, 0.0f, 12.0f});
    track.Step(2);
    ASSERT_TRUE(flying.controller->isConsumed);
    // 20 plus 2 from the destroyed enemy plus 3 from the flying one.
    EXPECT_EQ(track.Player().health, 25);

    // Both "Player" colliders enter in one step: one reversal.
    track.MovePlayerTo({0.0f, 0.0f, 18.0f});
    track.Step(2);
    EXPECT_FALSE(reverseRef);
    EXPECT_EQ(selections(), 1);
    // Its health was already added to the player's, so it keeps its sign.
    EXPECT_EQ(flying.controller->health, 3);
    EXPECT_EQ(green.controller->health, -4);
    EXPECT_FALSE(green.animator->GetBool("isGreen"));
    EXPECT_EQ(green.renderers.front()->GetColor("_Color"), kRed.MainColor);
    // Two reversals would bring -5 back to -5, so this also shows that the second collider caused
    // no extra flip.
    EXPECT_EQ(hidden.controller->health, 5);
    EXPECT_EQ(hidden.renderers.front()->GetColor("_Color"), kGreen.MainColor);
    EXPECT_EQ(track.Count("contact:reverse:Reverse:25"), 1);
}

}  // namespace
}  // namespace track_test
