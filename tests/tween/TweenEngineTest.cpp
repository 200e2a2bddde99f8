/*
 * Plays tweens and sequences against a real scene and checks what moved, which callbacks ran and
 * in which frame. Most tests build through handles first and then let time pass, because a new
 * tween or sequence does nothing until the next update. Time passes either in whole frames through
 * the runtime, or in exact nanoseconds through Advance, which goes around the runtime and leaves
 * its frame count alone. Callbacks made by Mark write to the fixture's one log, so a single
 * comparison checks order, frame and absence together.
 */
#include "platform/tween/TweenEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/loop/Runtime.h"
#include "platform/scene/Scene.h"

namespace platform {
namespace {

constexpr std::int64_t kSecond = Clock::kNanosecondsPerSecond;

// A real scene and runtime stepping headless 1/60 s frames with the tween engine in its place.
struct TweenFixture : ::testing::Test {
    // Declared first because the runtime and the engine are built from it. Members are destroyed
    // in reverse order, so the scene also outlives both.
    Scene scene;
    Runtime runtime{scene, {.headlessFrameSeconds = 1.0 / 60.0}};
    TweenEngine tweens{scene};
    std::vector<std::string> log;

    // StepFrames reaches the engine through this registration. Without it, frames would pass and
    // no tween would play.
    TweenFixture() { runtime.SetTweenSystem(&tweens); }

    GameObject& MakeObject(const Vec3& position = {}) {
        GameObject& object = scene.CreateObject("target");
        object.GetTransform().SetLocalPosition(position);
        return object;
    }
    void StepFrames(int frames) {
        for (int i = 0; i < frames; ++i)
            runtime.StepFrame();
    }
    // A callback that logs its name with the frame it ran in.
    TweenCallback Mark(const char* name) {
        // Keeps the bare pointer, so the name must outlive the callback; the tests pass string
        // literals. The frame count is read when the callback runs, not when Mark is called.
        return [this, name] {
            log.push_back(std::string(name) + "@" +
                          std::to_string(runtime.GetClock().FrameCount()));
        };
    }
};

// For values computed midway or by rotation. Where a tween ends, most tests use EXPECT_EQ instead,
// because the engine has to land on the end value exactly.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(TweenFixture, JoinedStepsCarryLeftoverTimeAndTheCallbackFiresOnTheSixtiethFrame) {
    GameObject& object = MakeObject();
    Transform& transform = object.GetTransform();
    const Vec3 end{3.0f, -1.5f, 7.25f};
    // Join sets the scale beside the move at 0 s, so the interval spans 0.5 s to 1.0 s and the
    // callback falls at 1.0 s, which is frame 60.
    tweens.NewSequence()
        .Append(tweens.LocalMove(object, end, 0.5))
        .Join(tweens.LocalScale(object, 2.5f, 0.5))
        .AppendInterval(0.5)
        .AppendCallback(Mark("done"));

    StepFrames(29);
    EXPECT_NE(transform.LocalPosition(), end);
    StepFrames(1);                              // 30 frames reach 0.5 s
    EXPECT_EQ(transform.LocalPosition(), end);  // exactly, not within a rounding step
    EXPECT_EQ(transform.LocalScale(), Vec3::Uniform(2.5f));
    StepFrames(29);
    EXPECT_TRUE(log.empty());
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"done@60"}));
    // Another half second shows that the callback does not repeat and that the finished sequence
    // no longer counts as playing.
    StepFrames(30);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(tweens.PlayingCount(), 0u);
}

TEST_F(TweenFixture, JoinedNestedSequenceRunsOnItsOwnClock) {
    GameObject& object = MakeObject();
    // A 1.5 s move with, joined to it, 0.5 s of waiting then a callback.
    SequenceHandle inner = tweens.NewSequence().AppendInterval(0.5).AppendCallback(Mark("inner"));
    // The inner sequence starts together with the move at 0 s, so its callback falls at 0.5 s,
    // frame 30. The outer callback waits for the longer of the two, the 1.5 s move, and falls on
    // frame 90.
    tweens.NewSequence()
        .Append(tweens.LocalMove(object, {1.5f, 0.0f, 0.0f}, 1.5))
        .Join(inner)
        .AppendCallback(Mark("outer"));
    StepFrames(100);
    EXPECT_EQ(log, (std::vector<std::string>{"inner@30", "outer@90"}));
    EXPECT_FALSE(inner.IsActive());
}

TEST_F(TweenFixture, OneLongUpdateRunsEveryStepItReachesInOrder) {
    GameObject& object = MakeObject();
    SequenceHandle inner = tweens.NewSequence()
                               .Append(tweens.LocalMoveX(object, 2.0f, 0.25))
                               .AppendCallback(Mark("inner"));
    // The steps fall at these times: first at 0 s, inner's move until 0.25 s with its callback
    // there, the scale until 0.75 s, last at 0.75 s, and notYet at 1.0 s after the interval.
    tweens.NewSequence()
        .AppendCallback(Mark("first"))
        .Append(inner)
        .Append(tweens.LocalScale(object, 3.0f, 0.5))
        .AppendCallback(Mark("last"))
        .AppendInterval(0.25)
        .AppendCallback(Mark("notYet"));
    // No frame is stepped here, so each mark reads "@0" and the log shows order alone. Both
    // callbacks belong to this one update, although a whole move lies between them.
    tweens.Advance(kSecond / 4);
    EXPECT_EQ(log, (std::vector<std::string>{"first@0", "inner@0"}));
    EXPECT_EQ(object.GetTransform().LocalPosition().x, 2.0f);
    // 0.5 s more ends the scale exactly on the callback's time: it runs in this update.
    tweens.Advance(kSecond / 2);
    EXPECT_EQ(object.GetTransform().LocalScale(), Vec3::Uniform(3.0f));
    EXPECT_EQ(log.back(), "last@0");
    // This stops one nanosecond short of 1.0 s, so the log must still hold three entries. The
    // single nanosecond that follows reaches the callback.
    tweens.Advance(kSecond / 4 - 1);
    EXPECT_EQ(log.size(), 3u);
    tweens.Advance(1);
    EXPECT_EQ(log.back(), "notYet@0");
}

TEST_F(TweenFixture, TweensCaptureTheirStartWhenTheyStartPlaying) {
    GameObject& object = MakeObject();
    Transform& transform = object.GetTransform();
    TweenHandle move = tweens.LocalMove(object, {10.0f, 0.0f, 0.0f}, 1.0).SetEase(Ease::Linear);
    TweenHandle moveX = tweens.LocalMoveX(object, 0.0f, 1.0).SetEase(Ease::Linear);
    tweens.NewSequence().Append(move).Append(moveX);
    transform.SetLocalPosition({4.0f, 1.0f, 0.0f});  // after building, before playing

    tweens.Advance(kSecond / 2);
    // Halfway from (4, 1, 0) to (10, 0, 0) is (7, 0.5, 0). A start captured when the tween was
    // made would have given (5, 0, 0).
    ExpectNear(transform.LocalPosition(), {7.0f, 0.5f, 0.0f});  // from (4, 1), not from 0
    tweens.Advance(kSecond / 2);
    EXPECT_EQ(transform.LocalPosition(), Vec3(10.0f, 0.0f, 0.0f));
    // The x move starts from where the first move ended and leaves y to other code.
    transform.SetLocalPosition({10.0f, 5.0f, 0.0f});
    tweens.Advance(kSecond / 4);
    // A quarter of the way from 10 to 0 is 7.5, and y keeps the 5 that was written from outside
    // between the updates.
    ExpectNear(transform.LocalPosition(), {7.5f, 5.0f, 0.0f});
    EXPECT_TRUE(moveX.IsActive());
    // Just 0.75 s of the x move is left, so this update overshoots. The value must stop at the end
    // and not run past it.
    tweens.Advance(kSecond);
    EXPECT_EQ(transform.LocalPosition(), Vec3(0.0f, 5.0f, 0.0f));
    EXPECT_FALSE(moveX.IsActive());
}

TEST_F(TweenFixture, StandaloneTweensPlayFromTheNextUpdate) {
    GameObject& object = MakeObject();
    TweenHandle scale = tweens.LocalScale(object, {1.0f, 2.0f, 3.0f}, 0.5);
    // Making the tween writes nothing to the object yet.
    EXPECT_EQ(object.GetTransform().LocalScale(), Vec3::One());
    StepFrames(1);
    // One frame is 1/30 of the 0.5 s. With the default ease, y becomes about 1.07, so the test
    // asks for a value strictly between start and end.
    const Vec3 afterOne = object.GetTransform().LocalScale();
    EXPECT_GT(afterOne.y, 1.0f);
    EXPECT_LT(afterOne.y, 2.0f);
    StepFrames(29);
    EXPECT_EQ(object.GetTransform().LocalScale(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(scale.IsActive());
    EXPECT_EQ(tweens.PlayingCount(), 0u);
}

TEST_F(TweenFixture, DurationsThatAreNotPositiveEndInTheFirstUpdate) {
    // NaN compares false with every number, so a test such as seconds <= 0 would not catch it. All
    // three values have to act like a length of zero.
    for (double seconds : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        GameObject& object = MakeObject();
        tweens.LocalMove(object, {1.0f, 2.0f, 3.0f}, seconds);
        int calls = 0;
        // The callback holds a reference to a local of this loop pass. That works because it must
        // fire in the very next frame, before calls goes out of scope.
        tweens.NewSequence().AppendInterval(seconds).AppendCallback([&calls] { ++calls; });
        StepFrames(1);
        EXPECT_EQ(object.GetTransform().LocalPosition(), Vec3(1.0f, 2.0f, 3.0f)) << seconds;
        EXPECT_EQ(calls, 1) << seconds;
    }
}

// The four ways to kill that must have the same effect on a playing sequence. The test body below
// runs once for each.
enum class KillHow { ById, All, ByHandle, ByTweenHandle };

class TweenKillTest : public TweenFixture, public ::testing::WithParamInterface<KillHow> {};

TEST_P(TweenKillTest, KilledSequencesStopMidwayWithoutCompleting) {
    GameObject& a = MakeObject();
    GameObject& b = MakeObject();
    GameObject& alone = MakeObject();
    TweenHandle aMove = tweens.LocalMove(a, {10.0f, 0.0f, 0.0f}, 1.0);
    TweenHandle bMove = tweens.LocalMove(b, {10.0f, 0.0f, 0.0f}, 1.0);
    // Both sequences carry the same id, so a kill by id has to find every match and not stop at
    // the first. The tween handles are kept apart so that one route can kill through them.
    SequenceHandle first =
        tweens.NewSequence().SetId("wallStuckSequence").Append(aMove).AppendCallback(Mark("a"));
    SequenceHandle second =
        tweens.NewSequence().SetId("wallStuckSequence").Append(bMove).AppendCallback(Mark("b"));
    TweenHandle standalone = tweens.LocalMove(alone, {10.0f, 0.0f, 0.0f}, 1.0).SetId("other");
    // Thirty frames are half of each 1 s move, so a stopped object stands strictly between 0 and
    // 10. A kill that jumped to the end or went back to the start would fail the checks below.
    StepFrames(30);

    switch (GetParam()) {
        case KillHow::ById:
            tweens.Kill("wallStuckSequence");
            break;
        case KillHow::All:
            tweens.KillAll();
            break;
        case KillHow::ByHandle:
            first.Kill();
            second.Kill();
            standalone.Kill();
            break;
        case KillHow::ByTweenHandle:  // a tween inside a sequence kills the whole sequence
            aMove.Kill();
            bMove.Kill();
            standalone.Kill();
            break;
    }
    const Vec3 aStop = a.GetTransform().LocalPosition();
    const Vec3 bStop = b.GetTransform().LocalPosition();
    EXPECT_GT(aStop.x, 0.0f);
    EXPECT_LT(aStop.x, 10.0f);
    EXPECT_FALSE(first.IsActive());
    EXPECT_FALSE(second.IsActive());
    // One more second is enough for the moves to finish and the callbacks to fire if anything were
    // still playing.
    StepFrames(60);
    EXPECT_EQ(a.GetTransform().LocalPosition(), aStop);
    EXPECT_EQ(b.GetTransform().LocalPosition(), bStop);
    EXPECT_TRUE(log.empty());
    // A tween with another id is not touched by a kill by id.
    const bool otherSurvives = GetParam() == KillHow::ById;
    // The standalone tween must have reached 10 exactly after a kill by id, and must have stopped
    // short of it in the other three cases.
    EXPECT_EQ(alone.GetTransform().LocalPosition().x == 10.0f, otherSurvives);
    // Holds in all four cases: the tween that outlives a kill by id has played to its end by now.
    EXPECT_EQ(tweens.PlayingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Tween, TweenKillTest,
                         ::testing::Values(KillHow::ById, KillHow::All, KillHow::ByHandle,
                                           KillHow::ByTweenHandle));

TEST_F(TweenFixture, KillAllFromACallbackStopsEverythingAndLetsNewSequencesStart) {
    GameObject& runner = MakeObject();
    GameObject& other = MakeObject();
    GameObject& later = MakeObject();
    tweens.NewSequence()
        .AppendInterval(0.25)
        .AppendCallback([&] {
            // Makes the logging callback and calls it on the spot, so that the log shows the frame
            // in which the kill happened.
            Mark("killer")();
            // This ends the sequence whose callback is running at this moment. The engine must
            // then leave its remaining steps alone, even sameTimeAfterKill, which is due at the
            // same 0.25 s.
            tweens.KillAll();
            // Made after the kill: it lives, and starts with the next update.
            tweens.NewSequence()
                .Append(tweens.LocalMove(later, {1.0f, 0.0f, 0.0f}, 0.0))
                .AppendCallback(Mark("new"));
        })
        .AppendCallback(Mark("sameTimeAfterKill"))
        .Append(tweens.LocalMove(runner, {5.0f, 0.0f, 0.0f}, 0.5));
    // Made after the killer, so it runs after it within each update.
    tweens.NewSequence()
        .Append(tweens.LocalMove(other, {5.0f, 0.0f, 0.0f}, 1.0))
        .AppendCallback(Mark("other"));

    StepFrames(15);  // the callback's update
    EXPECT_EQ(log, (std::vector<std::string>{"killer@15"}));
    EXPECT_EQ(later.GetTransform().LocalPosition(), Vec3::Zero());
    // other moved during the fourteen earlier updates, so it does not stand at zero. What counts
    // is that this position stays the same from here on.
    const Vec3 otherStop = other.GetTransform().LocalPosition();
    // The new sequence's move has no length, so it ends in frame 16 and its callback follows in
    // that same update.
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"killer@15", "new@16"}));
    EXPECT_EQ(later.GetTransform().LocalPosition(), Vec3(1.0f, 0.0f, 0.0f));
    StepFrames(60);
    EXPECT_EQ(runner.GetTransform().LocalPosition(), Vec3::Zero());
    EXPECT_EQ(other.GetTransform().LocalPosition(), otherStop);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TweenFixture, ACallbackMayKillItsOwnSequenceById) {
    GameObject& object = MakeObject();
    // Join gives the move the callback's own time, 0 s, but places it after the callback in order.
    // The kill therefore comes before the move's first write, and the object stays at zero.
    tweens.NewSequence()
        .SetId("self")
        .AppendCallback([&] {
            Mark("kill")();
            tweens.Kill("self");
        })
        .Join(tweens.LocalMove(object, {1.0f, 0.0f, 0.0f}, 0.5))
        .AppendCallback(Mark("never"));
    StepFrames(40);
    EXPECT_EQ(log, (std::vector<std::string>{"kill@1"}));
    EXPECT_EQ(object.GetTransform().LocalPosition(), Vec3::Zero());  // killed before moving
}

TEST_F(TweenFixture, LosingAnyTargetOrLinkStopsTheSequenceQuietly) {
    GameObject& moved = MakeObject();
    GameObject& laterTarget = MakeObject();
    GameObject& linked = MakeObject();
    GameObject& alone = MakeObject();
    // The lost object's tween has not started yet; it still stops the sequence, so no callback
    // runs after an object it tweens is gone.
    tweens.NewSequence()
        .Append(tweens.LocalMove(moved, {1.0f, 0.0f, 0.0f}, 0.1))
        .AppendInterval(0.5)
        .AppendCallback(Mark("afterMove"))
        .Append(tweens.LocalScale(laterTarget, 2.0f, 0.5));
    // This sequence tweens no object at all, so the link is the one thing that can tie its life to
    // the scene.
    tweens.NewSequence().SetLink(linked).AppendInterval(0.5).AppendCallback(Mark("linked"));
    TweenHandle standalone = tweens.WorldMove(alone, {9.0f, 9.0f, 9.0f}, 1.0);
    // An empty ObjectRef names no object. Such a tween must end by itself and not stay in the
    // playing count checked at the end.
    tweens.LookAt(ObjectRef{}, Vec3::Forward(), 1.0);  // no target at all

    // Ten frames are about 0.17 s: the 0.1 s move is over, the interval is running and the scale
    // of laterTarget has not begun.
    StepFrames(10);
    scene.Destroy(laterTarget);
    scene.Destroy(linked);
    scene.Destroy(alone);
    // Sixty more frames pass both callback times, 0.5 s and 0.6 s, so an empty log means that the
    // sequences stopped and were not just waiting.
    StepFrames(60);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(standalone.IsActive());
    EXPECT_EQ(tweens.PlayingCount(), 0u);
}

TEST_F(TweenFixture, LosingALinkMidwayThroughAMoveStopsTheMoveAtOnce) {
    GameObject& moved = MakeObject();
    GameObject& linked = MakeObject();
    // The link and the moved object differ here. The move's own target stays alive, so the lost
    // link alone has to stop it.
    tweens.NewSequence()
        .SetLink(linked)
        .Append(tweens.LocalMove(moved, {10.0f, 0.0f, 0.0f}, 1.0))
        .AppendCallback(Mark("never"));
    StepFrames(10);
    scene.Destroy(linked);
    StepFrames(1);  // removed at this frame's end
    // Read after the frame that removes the link, because the move may still write during that
    // frame. Read right after Destroy, the position could be one step too early.
    const Vec3 stop = moved.GetTransform().LocalPosition();
    EXPECT_GT(stop.x, 0.0f);
    StepFrames(60);
    EXPECT_EQ(moved.GetTransform().LocalPosition(), stop);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tweens.PlayingCount(), 0u);
}

// A callback that removes an object at once, earlier in the same update, stops a later
// sequence linked to it (and the standalone tween of it) before they write again.
TEST_F(TweenFixture, AnObjectRemovedAtOnceByAnEarlierCallbackStopsLaterTweensInTheSameUpdate) {
    GameObject& linked = MakeObject();
    GameObject& moved = MakeObject();
    GameObject& alone = MakeObject();
    tweens.NewSequence().AppendInterval(0.5).AppendCallback([&] {
        scene.Destroy(linked);
        scene.Destroy(alone);
        // Removes both objects now and not at the frame's end. From here on the references linked
        // and alone dangle, so the checks below read moved and nothing else.
        scene.FlushDestroyed();
    });
    tweens.NewSequence()
        .SetLink(linked)
        .Append(tweens.LocalMove(moved, {10.0f, 0.0f, 0.0f}, 1.0))
        .AppendCallback(Mark("never"));
    tweens.LocalMove(alone, {10.0f, 0.0f, 0.0f}, 1.0);
    // Time runs to 0.25 s, 0.375 s and then 0.625 s, so the callback at 0.5 s falls in the third
    // update, when both moves are well under way.
    tweens.Advance(kSecond / 4);
    tweens.Advance(kSecond / 8);  // both moves now play from their walk entries
    const Vec3 before = moved.GetTransform().LocalPosition();
    EXPECT_GT(before.x, 0.0f);
    tweens.Advance(kSecond / 4);  // the callback runs first in this update
    // The move had a quarter second to gain in that update. An unchanged position shows that the
    // link was checked again before writing, after the earlier callback had run.
    EXPECT_EQ(moved.GetTransform().LocalPosition(), before);
    tweens.Advance(kSecond);
    EXPECT_EQ(moved.GetTransform().LocalPosition(), before);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tweens.PlayingCount(), 0u);
}

TEST_F(TweenFixture, ATweenWhoseTargetWentNeverMovesTheObjectMadeInItsPlace) {
    GameObject& alone = MakeObject();
    GameObject& sequenced = MakeObject();
    TweenHandle standalone = tweens.LocalMove(alone, {5.0f, 0.0f, 0.0f}, 1.0);
    tweens.NewSequence()
        .Append(tweens.LocalMove(sequenced, {5.0f, 0.0f, 0.0f}, 1.0))
        .AppendCallback(Mark("never"));
    // Two frames let both moves start and take hold of their targets before those targets are
    // destroyed.
    StepFrames(2);
    scene.Destroy(alone);
    scene.Destroy(sequenced);
    StepFrames(1);  // both are removed at this frame's end
    // New objects take the freed slots and, where objects are pooled, the freed memory.
    GameObject& first = MakeObject({-1.0f, -1.0f, -1.0f});
    GameObject& second = MakeObject({-2.0f, -2.0f, -2.0f});
    // Seventy frames outlast the 1 s moves, so a tween that still reached an old slot would have
    // pulled one of these objects towards (5, 0, 0).
    StepFrames(70);
    EXPECT_EQ(first.GetTransform().LocalPosition(), (Vec3{-1.0f, -1.0f, -1.0f}));
    EXPECT_EQ(second.GetTransform().LocalPosition(), (Vec3{-2.0f, -2.0f, -2.0f}));
    EXPECT_FALSE(standalone.IsActive());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tweens.PlayingCount(), 0u);
}

TEST_F(TweenFixture, ACallbackMayDestroyTheNextTweensTarget) {
    GameObject& object = MakeObject();
    // The callback destroys the object the next tween moves: the tween starts in this frame
    // (the object is removed at the frame's end) and the sequence stops once it is gone.
    tweens.NewSequence()
        .AppendCallback([&] { scene.Destroy(object); })
        .Append(tweens.LocalMove(object, {1.0f, 0.0f, 0.0f}, 1.0))
        .AppendCallback(Mark("never"));
    StepFrames(1);
    StepFrames(60);
    EXPECT_TRUE(log.empty());
    // The target was the one object made here, so a count of zero confirms that it really went and
    // that the sequence did not keep it alive.
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(TweenFixture, WorldMoveWithSnappingWritesWholeNumbers) {
    // The parent's half unit separates world from local values: a world x of 10 needs a local x of
    // 9.5. Rounding the local position would give world values ending in .5.
    GameObject& parent = MakeObject({0.5f, 0.0f, 0.0f});
    GameObject& child = scene.CreateObject("child", &parent.GetTransform());
    GameObject& smooth = MakeObject();
    const Vec3 end{10.0f, -3.0f, 4.0f};
    tweens.WorldMove(child, end, 1.0, true).SetEase(Ease::Linear);
    // The counterpart without snapping: 0.25 is no whole number, so rounding here would lose the
    // end value.
    tweens.WorldMove(smooth, {0.25f, 0.0f, 0.0f}, 1.0, false).SetEase(Ease::Linear);
    bool sawInBetween = false;
    for (int frame = 0; frame < 60; ++frame) {
        StepFrames(1);
        const Vec3 p = child.GetTransform().Position();
        EXPECT_EQ(p.x, std::round(p.x));
        EXPECT_EQ(p.y, std::round(p.y));
        EXPECT_EQ(p.z, std::round(p.z));
        // Guards against an empty success. An object that waited and then jumped to the end would
        // also pass the whole number checks, so at least one frame must lie between start and end.
        sawInBetween = sawInBetween || (p.x > 0.0f && p.x < 10.0f);
    }
    EXPECT_TRUE(sawInBetween);
    ExpectNear(child.GetTransform().Position(), end, 1e-5f);
    ExpectNear(child.GetTransform().LocalPosition(), {9.5f, -3.0f, 4.0f}, 1e-5f);
    EXPECT_EQ(smooth.GetTransform().Position(), Vec3(0.25f, 0.0f, 0.0f));
}

TEST_F(TweenFixture, LookAtTurnsTheObjectToFaceThePoint) {
    GameObject& object = MakeObject({1.0f, 0.0f, 1.0f});
    // From (1, 0, 1) to (11, 0, 1) the direction is (10, 0, 0). The object is placed off the
    // origin so that a point wrongly taken as a direction would give another result.
    tweens.LookAt(object, {11.0f, 0.0f, 1.0f}, 0.5);  // straight along +x
    StepFrames(15);
    const Vec3 midway = object.GetTransform().TransformDirection(Vec3::Forward());
    // With x and z both above 0.1 the object has left forward and not yet reached right. The exact
    // angle is left open, so the test does not depend on the ease.
    EXPECT_GT(midway.x, 0.1f);
    EXPECT_GT(midway.z, 0.1f);
    StepFrames(15);
    ExpectNear(object.GetTransform().TransformDirection(Vec3::Forward()), Vec3::Right());
    // Up must stay up, which shows that the turn ends without a roll around the new forward axis.
    ExpectNear(object.GetTransform().TransformDirection(Vec3::Up()), Vec3::Up());
}

TEST_F(TweenFixture, StaleHandlesDoNotReachTheSlotsThatReplacedThem) {
    GameObject& object = MakeObject();
    // Both this sequence and the tween after it have zero length, so one frame ends them and frees
    // their slots.
    SequenceHandle old = tweens.NewSequence().AppendInterval(0.0);
    TweenHandle oldTween = tweens.LocalMoveX(object, 1.0f, 0.0);
    StepFrames(1);
    EXPECT_FALSE(old.IsActive());
    EXPECT_FALSE(oldTween.IsActive());
    // The freed slots are reused; the old handles must not kill the new occupants.
    SequenceHandle fresh = tweens.NewSequence().AppendInterval(1.0).AppendCallback(Mark("fresh"));
    TweenHandle freshTween = tweens.LocalMoveX(object, 5.0f, 1.0);
    old.Kill();
    oldTween.Kill();
    // Adding through a stale handle must do nothing. Were it to reach the new occupant of the
    // slot, "stale" would show up in the log.
    old.AppendCallback(Mark("stale"));
    StepFrames(60);
    // fresh was made after frame 1, so its 1.0 s interval ends 60 frames later, on frame 61.
    EXPECT_EQ(log, (std::vector<std::string>{"fresh@61"}));
    EXPECT_EQ(object.GetTransform().LocalPosition().x, 5.0f);
    EXPECT_FALSE(fresh.IsActive());
    EXPECT_FALSE(freshTween.IsActive());
}

TEST_F(TweenFixture, SlotsFreedAndReusedWithinOneUpdatePlayOnce) {
    GameObject& first = MakeObject();
    GameObject& second = MakeObject();
    // A callback puts a new tween into a sequence that starts later in the same update and
    // frees it at once; a later callback's tween then reuses that slot.
    SequenceHandle later = tweens.NewSequence();
    tweens.NewSequence().AppendCallback([&] {
        later.Append(tweens.LocalMove(first, {1.0f, 0.0f, 0.0f}, 0.0));
    });
    tweens.NewSequence().Append(later);  // `later` plays nested, after the callback ran
    tweens.NewSequence().AppendCallback(
        [&] { tweens.LocalMoveX(second, 4.0f, 1.0).SetEase(Ease::Linear); });
    // An update of no length still starts what is waiting and runs what is due at 0 s, so the
    // whole chain of freeing and reusing a slot happens in this one call.
    tweens.Advance(0);
    EXPECT_EQ(first.GetTransform().LocalPosition().x, 1.0f);
    tweens.Advance(kSecond / 2);
    EXPECT_EQ(tweens.PlayingCount(), 1u);
    // Half of a 1 s linear move to 4 is 2. A slot entered twice in the engine's walk would have
    // advanced a full second and given 4.
    EXPECT_NEAR(second.GetTransform().LocalPosition().x, 2.0f, 1e-4f);  // advanced once
}

TEST_F(TweenFixture, InitCanBeCalledAgainAndSetsTheDefaultEase) {
    GameObject& object = MakeObject();
    // Made before Init, so the log entry at the end shows that neither Init call drops what
    // already exists.
    tweens.NewSequence().AppendInterval(1.0).AppendCallback(Mark("kept"));
    tweens.Init({.defaultEase = Ease::Linear});
    tweens.Init({.defaultEase = Ease::Linear});
    tweens.LocalMoveX(object, 10.0f, 1.0);
    StepFrames(30);
    // Linear gives 5 at half time, where the built-in default would give 7.5, so the tolerance
    // leaves no doubt about which ease was used.
    EXPECT_NEAR(object.GetTransform().LocalPosition().x, 5.0f, 1e-3f);
    StepFrames(30);
    EXPECT_EQ(log, (std::vector<std::string>{"kept@60"}));
}

TEST_F(TweenFixture, AddingToWhatAlreadyPlaysIsRefused) {
    GameObject& object = MakeObject();
    TweenHandle playing = tweens.LocalMoveX(object, 1.0f, 1.0);
    SequenceHandle started = tweens.NewSequence().AppendInterval(1.0);
    StepFrames(1);
    SequenceHandle fresh = tweens.NewSequence();
    // In debug builds EXPECT_DEBUG_DEATH runs its statement in a child process, so the engine in
    // this process stays as it was. With NDEBUG the statement runs right here and the engine has
    // to ignore it. The checks at the end must hold either way.
    EXPECT_DEBUG_DEATH(fresh.Append(playing), "already plays");
    EXPECT_DEBUG_DEATH(started.AppendCallback(Mark("late")), "before the sequence starts");
    EXPECT_DEBUG_DEATH(fresh.Append(fresh), "not in itself");
    // In release builds the calls were ignored: the tween still plays on its own.
    StepFrames(60);
    EXPECT_EQ(object.GetTransform().LocalPosition().x, 1.0f);
    EXPECT_TRUE(log.empty());
}

// Every kind with every ease, alone and as a sequence's step, follows its curve frame by frame
// (the common local move with the default ease takes a shorter path than the rest).
TEST_F(TweenFixture, EveryKindFollowsItsEaseMidwayAloneAndInASequence) {
    enum class Kind { Move, MoveX, Scale };
    for (const bool inSequence : {false, true}) {
        for (const Kind kind : {Kind::Move, Kind::MoveX, Kind::Scale}) {
            for (const Ease ease :
                 {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic}) {
                GameObject& object = MakeObject({1.0f, 2.0f, 3.0f});
                Transform& transform = object.GetTransform();
                const Vec3 to{5.0f, -2.0f, 11.0f};
                TweenHandle tween = kind == Kind::Move    ? tweens.LocalMove(object, to, 1.0)
                                    : kind == Kind::MoveX ? tweens.LocalMoveX(object, to.x, 1.0)
                                                          : tweens.LocalScale(object, to, 1.0);
                tween.SetEase(ease);
                if (inSequence)
                    tweens.NewSequence().Append(tween).AppendCallback(Mark("done"));
                // The start differs by kind: a new object has scale one, while the moves start
                // from the position given to MakeObject.
                const Vec3 from = kind == Kind::Scale ? Vec3::One() : Vec3{1.0f, 2.0f, 3.0f};
                // The x move owns a single axis, so y and z of its target are the start values.
                const Vec3 target = kind == Kind::MoveX ? Vec3{to.x, from.y, from.z} : to;
                for (int quarter = 1; quarter <= 3; ++quarter) {
                    tweens.Advance(kSecond / 4);
                    // For example, a move with OutQuad at the second quarter gets 0.75 from
                    // Evaluate, so (1, 2, 3) plus 0.75 times (4, -4, 8) gives (4, -1, 9).
                    const Vec3 expected =
                        from + (target - from) * Evaluate(ease, static_cast<float>(quarter) / 4);
                    ExpectNear(
                        kind == Kind::Scale ? transform.LocalScale() : transform.LocalPosition(),
                        expected, 1e-5f);
                    // ExpectNear does not stop the test by itself. FAIL leaves at the first
                    // mismatch and names the combination, which the loops would otherwise hide
                    // among many messages.
                    if (HasFailure()) {
                        FAIL() << "kind " << static_cast<int>(kind) << ", ease "
                               << static_cast<int>(ease) << ", quarter " << quarter
                               << (inSequence ? ", in a sequence" : ", alone");
                    }
                }
                // The last quarter is compared without a tolerance, because a finished tween must
                // hold its exact target.
                tweens.Advance(kSecond / 4);
                EXPECT_EQ(kind == Kind::Scale ? transform.LocalScale() : transform.LocalPosition(),
                          target);
                EXPECT_EQ(tweens.PlayingCount(), 0u);
            }
        }
    }
    // Three kinds times five eases give 15, and only the pass with sequences adds a callback.
    EXPECT_EQ(log.size(), 15u);
}

TEST(TweenEase, EveryCurveRunsFromZeroToOne) {
    for (Ease ease : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic}) {
        EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f);
        // Times outside 0 to 1 are held at the nearer end, so a late update cannot push a value
        // past its target.
        EXPECT_EQ(Evaluate(ease, -1.0f), 0.0f);
        EXPECT_EQ(Evaluate(ease, 2.0f), 1.0f);
    }
    // OutQuad at one half is 1 - 0.5 * 0.5 = 0.75.
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(Evaluate(kDefaultEase, 0.25f), Evaluate(Ease::OutQuad, 0.25f));
    // The separate function for the default ease must agree with Evaluate to the last bit, hence
    // EXPECT_EQ. The list includes the floats next to 1 on both sides and a value beyond the
    // range.
    for (float t : {0.0f, 1.0e-9f, 0.3f, 0.5f, 0.99999994f, 1.0f, 1.0000001f, 2.0f})
        EXPECT_EQ(EvaluateDefaultEase(t), Evaluate(kDefaultEase, t)) << t;
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST_F(TweenFixture, ACallbackThatThrowsEndsOnlyItsOwnSequence) {
    GameObject& object = MakeObject();
    tweens.LocalMoveX(object, 1.0f, 1.0);  // made before the thrower
    // The 0.05 s interval is three frames long, so the throw comes in frame 3. The order of
    // creation matters: the x move is updated before the thrower and the sequence below after it.
    tweens.NewSequence()
        .AppendInterval(0.05)
        .AppendCallback([] { throw std::runtime_error("callback failed"); })
        .AppendCallback(Mark("after-throw"));
    tweens.NewSequence().AppendInterval(0.05).AppendCallback(Mark("later"));  // not reached

    StepFrames(2);
    const float xBefore = object.GetTransform().LocalPosition().x;
    // The exception passes through the engine and the runtime up to the caller, which cuts the
    // update short.
    EXPECT_THROW(runtime.StepFrame(), std::runtime_error);  // frame 3 reaches 0.05 s
    // The x move had its turn before the throw, so frame 3 still counts for it.
    EXPECT_GT(object.GetTransform().LocalPosition().x, xBefore);
    // The x move and the unreached sequence remain; the thrower has been dropped.
    EXPECT_EQ(tweens.PlayingCount(), 2u);

    StepFrames(1);  // the walk goes on where it stopped; the engine is not left updating
    EXPECT_EQ(log, (std::vector<std::string>{"later@4"}));
    // Advancing a full second covers what is left of the x move. The log then still holds one
    // entry, so "after-throw" did not run later either.
    tweens.Advance(Clock::FromSeconds(1.0));
    EXPECT_EQ(object.GetTransform().LocalPosition().x, 1.0f);
    EXPECT_EQ(tweens.PlayingCount(), 0u);
    EXPECT_EQ(log.size(), 1u);
}

// Makes a 0.5 s interval and a callback in its frame tick of `frame`, and logs the frame the
// callback runs in.
class StartsInItsTick : public Component {
  public:
    void Tick(float) override {
        Runtime& runtime = GetScene().Services().Get<Runtime>();
        // Limits the work to frame 10, so that one sequence is made however many ticks follow.
        if (runtime.GetClock().FrameCount() != 10)
            return;
        GetScene().Services().Get<TweenEngine>().NewSequence().AppendInterval(0.5).AppendCallback(
            [this, &runtime] { firedFrame = runtime.GetClock().FrameCount(); });
    }
    // Stays 0 if the callback does not run, which cannot be mistaken for the expected frame.
    std::int64_t firedFrame = 0;
};

TEST(TweenClock, SomethingMadeDuringAFrameCountsFromThatFramesTimeWhicheverWasMadeFirst) {
    for (const bool tweensFirst : {false, true}) {
        SCOPED_TRACE(tweensFirst ? "tween engine made first" : "runtime made first");
        Scene scene;
        // Declared ahead of the runtime but filled on either side of it. That varies the order of
        // construction and keeps the order of destruction the same.
        std::unique_ptr<TweenEngine> tweens;
        if (tweensFirst)
            tweens = std::make_unique<TweenEngine>(scene);
        Runtime runtime(scene, {.headlessFrameSeconds = 1.0 / 60.0});
        if (!tweensFirst)
            tweens = std::make_unique<TweenEngine>(scene);
        runtime.SetTweenSystem(tweens.get());
        auto& maker = scene.CreateObject("maker").AddComponent<StartsInItsTick>();
        for (int i = 0; i < 60; ++i)
            runtime.StepFrame();
        // Half a second is 30 frames, so counting from frame 10 gives 40. Counting from the time
        // of frame 9 would give 39, and from frame 11 it would give 41.
        EXPECT_EQ(maker.firedFrame, 40);  // frame 10's time + 0.5 s, like a routine's wait
        // Removes the component while the runtime and the engine still exist. At the end of the
        // scope both are destroyed before the scene.
        scene.Clear();
    }
}

}  // namespace
}  // namespace platform
