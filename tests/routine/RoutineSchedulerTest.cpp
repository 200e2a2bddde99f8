/*
 * Runs coroutines through the scheduler in a headless runtime whose frames have a fixed length, so
 * waits given in seconds can be checked as exact frame numbers. The routines report through
 * pointers to the test's locals, either frame numbers or log lines, and the test steps the runtime
 * and compares them. Those locals must therefore outlive the routines that write to them. A
 * routine runs up to its first suspension inside Start, and later steps happen in the routine pass
 * of a frame.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/Runtime.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/scene/Scene.h"

namespace platform {
namespace {

// Has no behaviour of its own; it only gives routines a component to belong to, which decides when
// they are stopped.
class Host : public Component {};

// Counts destroyed coroutine frames: a local of this type dies with its frame.
struct FrameGuard {
    int* destroyed;
    // Runs whether the routine ends normally, throws or is destroyed while suspended, so the
    // counter covers all three. A copied guard would count twice, which is why it is initialised
    // in place.
    ~FrameGuard() { ++*destroyed; }
};

struct RoutineWorld {
    explicit RoutineWorld(double frameSeconds = 1.0 / 60.0)
        : runtime(scene, {.headlessFrameSeconds = frameSeconds}), routines(scene) {
        // Connects the scheduler to the frame loop, so that StepFrame also runs the routine pass.
        runtime.SetRoutineSystem(&routines);
    }
    Host& AddHost(const std::string& name) { return scene.CreateObject(name).AddComponent<Host>(); }
    std::int64_t Frame() const { return runtime.GetClock().FrameCount(); }
    // Does nothing if that frame has already been reached. On return the named frame has run
    // completely, its routine pass included.
    void StepUntilFrame(std::int64_t frame) {
        while (Frame() < frame)
            runtime.StepFrame();
    }

    // The declaration order matters: the runtime and the scheduler are built on the scene, and
    // members are destroyed in reverse, so suspended routines go while the scene and the clock
    // still exist.
    Scene scene;
    Runtime runtime;
    RoutineScheduler routines;
};

Routine WaitThenRecord(double seconds, const Runtime* runtime, std::vector<std::int64_t>* frames,
                       int repeats = 1) {
    // A new wait is created only after the previous one has resumed, so with repeats each deadline
    // counts from the frame of the last resume, not from Start.
    for (int i = 0; i < repeats; ++i) {
        co_await WaitSeconds(seconds);
        frames->push_back(runtime->GetClock().FrameCount());
    }
}

struct TimeWaitCase {
    double frameSeconds;
    double waitSeconds;
    int repeats;
    // Must not be empty, because the test reads the last entry to decide how far to step.
    std::vector<std::int64_t> expectedFrames;
};

TEST(RoutineWaits, WaitSecondsResumesInTheFirstFrameAtOrPastTheDeadline) {
    // The 0.1 s rows also guard against rounding. Adding 0.1 ten times in double arithmetic gives
    // slightly less than 1.0, so comparing a bare running sum with the deadline would resume in
    // frame 11 instead of 10.
    const std::vector<TimeWaitCase> cases = {
        {1.0 / 60.0, 2.0, 1, {120}},  // 119 frames are 1.98 s, 120 frames reach 2 s
        {0.1, 1.1, 1, {11}},          // eleven 0.1 s frames reach 1.1 s exactly
        {0.1, 1.0, 1, {10}},
        {1.0 / 60.0, 1.0, 2, {60, 120}},  // the second wait counts from the first one's frame
        {0.1, 0.25, 1, {3}},              // a deadline between frames rounds up to a frame
        {0.1, 0.0, 1, {0}},               // zero does not suspend: recorded inside Start
    };
    for (const TimeWaitCase& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frameSeconds) + " s, wait " +
                     std::to_string(c.waitSeconds) + " s");
        RoutineWorld world(c.frameSeconds);
        std::vector<std::int64_t> frames;
        world.routines.Start(world.AddHost("host"),
                             WaitThenRecord(c.waitSeconds, &world.runtime, &frames, c.repeats));
        // Steps five frames past the last expected resume, so a surplus resume would show up as an
        // extra entry and a routine that failed to end would still be counted.
        world.StepUntilFrame(c.expectedFrames.back() + 5);
        EXPECT_EQ(frames, c.expectedFrames);
        EXPECT_EQ(world.routines.RoutineCount(), 0u);
    }
}

// Starts its routine in the frame tick of a chosen frame.
class StartsInTick : public Component {
  public:
    StartsInTick(std::int64_t startFrame, std::vector<std::int64_t>* frames)
        : startFrame_(startFrame), frames_(frames) {}
    void Tick(float) override {
        const Runtime& runtime = GetScene().Services().Get<Runtime>();
        // Equality, not greater-or-equal, starts the routine once, since the tick runs with this
        // frame number only once.
        if (runtime.GetClock().FrameCount() == startFrame_) {
            StartRoutine(*this, WaitThenRecord(1.0, &runtime, frames_));
        }
    }

  private:
    std::int64_t startFrame_;
    std::vector<std::int64_t>* frames_;
};

TEST(RoutineWaits, AWaitStartedInAFrameTickCountsFromThatFrame) {
    RoutineWorld world(0.1);
    std::vector<std::int64_t> frames;
    world.scene.CreateObject("host").AddComponent<StartsInTick>(10, &frames);
    world.StepUntilFrame(25);
    // Ten frames of 0.1 s after frame 10. A result of 19 or 21 would mean that the wait took its
    // start time from a neighbouring frame.
    EXPECT_EQ(frames, (std::vector<std::int64_t>{20}));
}

Routine RecordEachFrame(const Runtime* runtime, std::vector<std::int64_t>* frames, int count) {
    for (int i = 0; i < count; ++i) {
        // Suspends before recording, so nothing is written inside Start and the first entry is the
        // frame after it.
        co_await NextFrame();
        frames->push_back(runtime->GetClock().FrameCount());
    }
}

struct FakeRequest {
    bool done = false;
    bool IsDone() const { return done; }
};
// Checked at compile time: a type with a suitable IsDone() can be awaited as a request, while a
// plain int cannot.
static_assert(AsyncRequest<FakeRequest>);
static_assert(!AsyncRequest<int>);

Routine AwaitRequest(FakeRequest* request, const Runtime* runtime, std::int64_t* resumedFrame) {
    // The wait watches the caller's own object, as the test sets done on it after the routine has
    // suspended. The request must therefore stay alive until the routine resumes.
    co_await *request;
    *resumedFrame = runtime->GetClock().FrameCount();
}

Routine AwaitPredicate(const int* counter, const Runtime* runtime, std::int64_t* resumedFrame) {
    // The lambda captures the pointer, not the value, so each check reads the current counter.
    co_await WaitUntil([counter] { return *counter >= 3; });
    *resumedFrame = runtime->GetClock().FrameCount();
}

TEST(RoutineWaits, NextFramePredicateAndRequest) {
    RoutineWorld world;
    Host& host = world.AddHost("host");

    std::vector<std::int64_t> frames;
    world.routines.Start(host, RecordEachFrame(&world.runtime, &frames, 3));
    int counter = 0;
    std::int64_t predicateFrame = -1;
    world.routines.Start(host, AwaitPredicate(&counter, &world.runtime, &predicateFrame));
    for (int frame = 1; frame <= 5; ++frame) {
        // Set before the step, so the pass of frame n sees the value n and the predicate first
        // holds in frame 3.
        counter = frame;
        world.runtime.StepFrame();
    }
    EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(predicateFrame, 3);

    // A request finished on a worker thread is handed over through the main-thread queue at the
    // start of a frame; the routine resumes in that frame's routine pass.
    FakeRequest request;
    std::int64_t requestFrame = -1;
    world.routines.Start(host, AwaitRequest(&request, &world.runtime, &requestFrame));
    world.StepUntilFrame(8);
    EXPECT_EQ(requestFrame, -1);
    // The worker only posts. The flag itself is written on the main thread during StepFrame, so a
    // plain bool is enough.
    std::thread worker([&world, &request] {
        world.runtime.MainQueue().Post([&request] { request.done = true; });
    });
    // Joining first guarantees that the post is queued before the step, which makes frame 9 the
    // certain result and not a matter of thread timing.
    worker.join();
    world.runtime.StepFrame();
    EXPECT_EQ(requestFrame, 9);

    // A request that is already done does not suspend.
    std::int64_t doneFrame = -1;
    // The routine finishes inside Start, so the returned handle tests as false, and the recorded
    // frame is still 9 because no step was made.
    EXPECT_FALSE(world.routines.Start(host, AwaitRequest(&request, &world.runtime, &doneFrame)));
    EXPECT_EQ(doneFrame, 9);
}

// The name is taken by value because a coroutine keeps its parameters in its frame. A reference to
// the caller's temporary string would dangle after the first suspension.
Routine Guarded(int* destroyed, std::vector<std::string>* log, std::string name) {
    FrameGuard guard{destroyed};
    log->push_back(name + ":start");
    co_await WaitSeconds(1.0);
    log->push_back(name + ":after-wait");
    co_await WaitSeconds(10.0);
    log->push_back(name + ":end");
}

TEST(RoutineStop, DestroyingTheObjectStopsItsRoutinesAtTheEndOfTheFrame) {
    RoutineWorld world;
    int destroyed = 0;
    std::vector<std::string> log;
    Host& doomed = world.AddHost("doomed");
    Host& other = world.AddHost("other");
    world.routines.Start(doomed, Guarded(&destroyed, &log, "doomed"));
    world.routines.Start(other, Guarded(&destroyed, &log, "other"));

    // Destroyed in the frame its wait is due: the object still works for that frame, so the
    // routine resumes once more; after the frame it is gone and never resumes.
    world.StepUntilFrame(59);
    world.scene.Destroy(doomed.Object());
    world.runtime.StepFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"doomed:start", "other:start", "doomed:after-wait",
                                             "other:after-wait"}));
    // Only the other object's routine still counts, since the doomed object went at the end of
    // frame 60.
    EXPECT_EQ(world.routines.RoutineCount(), 1u);
    world.runtime.StepFrame();
    EXPECT_EQ(destroyed, 1);  // the frame went with the check before its next resume
    // The second wait starts in frame 60 and lasts 10 s, or 600 frames, so it is due in frame 660;
    // one more frame is added as margin.
    world.StepUntilFrame(60 + 600 + 1);
    EXPECT_EQ(log.back(), "other:end");
    EXPECT_EQ(destroyed, 2);
}

TEST(RoutineStop, StopAndStopAllDestroyTheFramesAtOnce) {
    RoutineWorld world;
    int destroyed = 0;
    std::vector<std::string> log;
    Host& a = world.AddHost("a");
    Host& b = world.AddHost("b");
    const RoutineHandle a1 = world.routines.Start(a, Guarded(&destroyed, &log, "a1"));
    world.routines.Start(a, Guarded(&destroyed, &log, "a2"));
    const RoutineHandle b1 = world.routines.Start(b, Guarded(&destroyed, &log, "b1"));
    EXPECT_TRUE(world.routines.IsRunning(a1));

    // Ends both routines of a without a frame step, and leaves the one on b running. Stopping
    // through an old handle afterwards simply returns false.
    StopRoutines(a);
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(world.routines.IsRunning(a1));
    EXPECT_FALSE(world.routines.Stop(a1));
    EXPECT_TRUE(world.routines.IsRunning(b1));

    world.StepUntilFrame(60);
    EXPECT_EQ(log.back(), "b1:after-wait");
    EXPECT_TRUE(world.routines.Stop(b1));
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(world.routines.RoutineCount(), 0u);
}

Routine StopsItsOwnComponent(Component* self, std::vector<std::string>* log) {
    co_await NextFrame();
    // The calling routine is itself among those stopped, but its frame is still executing and
    // cannot be destroyed yet. It therefore runs on and ends at the next co_await.
    StopRoutines(*self);
    log->push_back("after-stop");  // runs on to the next co_await
    co_await NextFrame();
    log->push_back("never");
}

TEST(RoutineStop, ARoutineStoppingItsOwnComponentEndsAtItsNextAwait) {
    RoutineWorld world;
    int destroyed = 0;
    std::vector<std::string> log;
    Host& host = world.AddHost("host");
    world.routines.Start(host, Guarded(&destroyed, &log, "sibling"));
    world.routines.Start(host, StopsItsOwnComponent(&host, &log));
    world.StepUntilFrame(3);
    EXPECT_EQ(log, (std::vector<std::string>{"sibling:start", "after-stop"}));
    // Only the sibling holds a guard, so the count is 1; that the stopping routine ended as well
    // shows in the routine count of zero.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(world.routines.RoutineCount(), 0u);
}

Routine Child(const Runtime* runtime, std::vector<std::string>* log, const bool* go) {
    log->push_back("child:first@" + std::to_string(runtime->GetClock().FrameCount()));
    co_await WaitUntil([go] { return *go; });
    log->push_back("child:next@" + std::to_string(runtime->GetClock().FrameCount()));
    co_await WaitSeconds(0.5);
    log->push_back("child:done@" + std::to_string(runtime->GetClock().FrameCount()));
}

Routine Parent(Component* owner, const Runtime* runtime, std::vector<std::string>* log) {
    // This local lives in the parent's coroutine frame, so the child's pointer stays valid across
    // the waits until the parent ends in frame 120. The child last reads it in frame 61.
    bool go = false;
    co_await WaitSeconds(1.0);
    log->push_back("parent:resumed@" + std::to_string(runtime->GetClock().FrameCount()));
    // Started while go is still false, so the child has to suspend at its condition. Its first log
    // line is written before this call returns.
    StartRoutine(*owner, Child(runtime, log, &go));
    go = true;
    log->push_back("parent:started-child");
    co_await WaitSeconds(1.0);
    log->push_back("parent:done@" + std::to_string(runtime->GetClock().FrameCount()));
}

TEST(RoutineNesting, ARoutineStartedFromARoutineRunsItsFirstStepAtOnceAndWaitsFromThen) {
    RoutineWorld world;
    std::vector<std::string> log;
    Host& host = world.AddHost("host");
    world.routines.Start(host, Parent(&host, &world.runtime, &log));
    world.StepUntilFrame(200);
    // The pass that started the child does not check it again, though its condition is already
    // true when the walk reaches it; its 0.5 s wait counts from frame 61 (61 + 30 = 91).
    EXPECT_EQ(log, (std::vector<std::string>{"parent:resumed@60", "child:first@60",
                                             "parent:started-child", "child:next@61",
                                             "child:done@91", "parent:done@120"}));
    EXPECT_EQ(world.routines.RoutineCount(), 0u);
}

Routine Throws(int* destroyed, bool atOnce) {
    // Declared before the throw so that unwinding is counted in both variants: thrown inside
    // Start, or in the first frame after it.
    FrameGuard guard{destroyed};
    if (!atOnce)
        co_await NextFrame();
    throw std::runtime_error("routine failed");
}

TEST(RoutineErrors, AnExceptionEndsTheRoutineAndIsRethrownAfterTheOthersRan) {
    RoutineWorld world;
    int destroyed = 0;
    std::vector<std::int64_t> frames;
    Host& host = world.AddHost("host");
    EXPECT_THROW(world.routines.Start(host, Throws(&destroyed, true)), std::runtime_error);
    EXPECT_EQ(destroyed, 1);

    world.routines.Start(host, Throws(&destroyed, false));
    // Started after the failing routine, so it gets its turn only if the pass continues beyond the
    // exception.
    world.routines.Start(host, RecordEachFrame(&world.runtime, &frames, 2));
    EXPECT_THROW(world.runtime.StepFrame(), std::runtime_error);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{1}));  // resumed in the failing frame too
    // This step must not throw: the failed routine is gone and its exception is reported only
    // once.
    world.runtime.StepFrame();
    EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 2}));
}

TEST(RoutineScheduler, DestroyingTheSchedulerDestroysTheFramesItOwns) {
    int destroyed = 0;
    std::vector<std::string> log;
    Scene scene;
    {
        // The inner block ends the scheduler's life before the scene's. No frame is stepped, so
        // both routines are still suspended in their first wait when it goes.
        RoutineScheduler routines(scene);
        Host& host = scene.CreateObject("host").AddComponent<Host>();
        StartRoutine(host, Guarded(&destroyed, &log, "a"));
        StartRoutine(host, Guarded(&destroyed, &log, "b"));
        EXPECT_EQ(scene.Services().Find<RoutineScheduler>(), &routines);
    }
    EXPECT_EQ(destroyed, 2);
    // The scheduler also removes itself from the scene's services, so a later lookup finds null
    // and not a dangling pointer.
    EXPECT_EQ(scene.Services().Find<RoutineScheduler>(), nullptr);
}

}  // namespace
}  // namespace platform
