// A frame left by an exception still ends (late ticks, destroys), and the next one runs as usual.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/routine/RoutineWaits.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenEngine.h"

namespace platform {
namespace {

// The first four are hooks of Probe; for the other three the test sets up a callback, a routine or
// queued work that throws.
enum class Site { FirstFrame, PhysicsStep, Tick, LateTick, TweenCallback, Routine, MainQueue };

// A type of its own lets EXPECT_THROW tell the planned exception from any other runtime_error.
struct Throws : std::runtime_error {
    Throws() : std::runtime_error("thrown on purpose") {}
};

// Logs its hooks as "<name>:<hook>" and throws once from the hook it is armed for.
class Probe : public Component {
  public:
    Probe(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void Arm(Site site) {
        armed_ = true;
        site_ = site;
    }
    void FirstFrame() override { Hook(Site::FirstFrame, "first"); }
    void PhysicsStep(float) override { Hook(Site::PhysicsStep, "physics"); }
    void Tick(float) override { Hook(Site::Tick, "tick"); }
    void LateTick(float) override { Hook(Site::LateTick, "late"); }

  private:
    // The entry is logged before the throw, so a hook that throws still appears in the log.
    // Disarming comes before the throw too, as nothing after it would run and the next frame would
    // throw again.
    void Hook(Site site, const char* hook) {
        log_->push_back(name_ + ":" + hook);
        if (armed_ && site_ == site) {
            armed_ = false;
            throw Throws();
        }
    }
    std::vector<std::string>* log_;
    std::string name_;
    bool armed_ = false;
    Site site_ = Site::Tick;
};

// Adds one for each resume and never finishes, so the counter shows how often the scheduler has
// resumed it.
Routine CountFrames(int* frames) {
    for (;;) {
        co_await NextFrame();
        ++*frames;
    }
}

Routine ThrowAfterOneFrame() {
    // The wait moves the throw into a later resume, so that it leaves through StepFrame and not
    // through the StartRoutine call.
    co_await NextFrame();
    throw Throws();
}

bool Contains(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

struct ThrowCase {
    const char* name;
    Site site;
};

class FrameException : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(FrameException, TheFrameEndsAndTheNextOneRunsNormally) {
    const Site site = GetParam().site;
    Engine engine(EngineOptions{});
    Scene& scene = engine.GetScene();
    std::vector<std::string> log;

    GameObject& thrower = scene.CreateObject("thrower");
    Probe& probe = thrower.AddComponent<Probe>(&log, "thrower");
    GameObject& other = scene.CreateObject("other");
    other.AddComponent<Probe>(&log, "other");
    GameObject& mover = scene.CreateObject("mover");
    // Ten seconds is far longer than the test plays, so this tween is still running at the final
    // count.
    engine.Tweens().LocalMove(mover, {10.0f, 0.0f, 0.0f}, 10.0);
    int routineFrames = 0;
    StartRoutine(*other.GetComponent<Probe>(), CountFrames(&routineFrames));
    engine.StepSeconds(0.1);  // past the first frames and some physics steps
    // Five frames in six have a physics step; make sure the next one does.
    while (engine.GetRuntime().GetClock().FrameCount() % 6 != 5)
        engine.StepFrame();

    // Arm the throw; queue a destroy that the failed frame must still carry out.
    GameObject& doomed = scene.CreateObject("doomed");
    // Turns false once the object is gone, which shows whether the queued destroy was carried out.
    const ObjectRef doomedRef(doomed);
    scene.Destroy(doomed);
    GameObject* late = nullptr;
    int afterThrowWork = 0;
    switch (site) {
        case Site::FirstFrame:
            // The thrower has already had its first frame, so this site needs an object created
            // after the warm-up.
            late = &scene.CreateObject("late");
            late->AddComponent<Probe>(&log, "late").Arm(Site::FirstFrame);
            break;
        case Site::PhysicsStep:
        case Site::Tick:
        case Site::LateTick:
            probe.Arm(site);
            break;
        case Site::TweenCallback:
            // Nothing precedes the callback in the sequence, so it is due in the very next frame.
            engine.Tweens().NewSequence().AppendCallback([] { throw Throws(); });
            break;
        case Site::Routine:
            StartRoutine(probe, ThrowAfterOneFrame());
            break;
        case Site::MainQueue:
            engine.GetRuntime().MainQueue().Post([] { throw Throws(); });
            // The second item shows whether work queued behind a throwing one is kept, lost or run
            // twice.
            engine.GetRuntime().MainQueue().Post([&afterThrowWork] { ++afterThrowWork; });
            break;
    }
    const float xBefore = mover.GetTransform().LocalPosition().x;
    const int routineBefore = routineFrames;

    log.clear();
    EXPECT_THROW(engine.StepFrame(), Throws);
    EXPECT_FALSE(doomedRef) << "the failed frame's destroys took effect";
    // When the late tick itself throws, the other probe's late tick may not be reached, so nothing
    // is claimed for that site.
    if (site != Site::LateTick) {
        EXPECT_TRUE(Contains(log, "other:late")) << "the failed frame's late ticks ran";
    }

    log.clear();
    EXPECT_NO_THROW(engine.StepFrame());
    EXPECT_TRUE(Contains(log, "thrower:tick"));
    EXPECT_TRUE(Contains(log, "other:tick"));
    EXPECT_TRUE(Contains(log, "other:late"));
    EXPECT_GT(mover.GetTransform().LocalPosition().x, xBefore) << "tweens play on";
    EXPECT_GT(routineFrames, routineBefore) << "routines resume";
    if (site == Site::FirstFrame) {
        EXPECT_TRUE(Contains(log, "late:tick")) << "a throwing first frame still counts as had";
        // The hook is not tried again after its throw; the object goes straight on to ticking.
        EXPECT_FALSE(Contains(log, "late:first"));
    }
    if (site == Site::MainQueue) {
        EXPECT_EQ(afterThrowWork, 1) << "work posted behind the thrower runs in the next frame";
    }
    // Nothing is left half-run for later frames either: the routine resumes once a frame.
    const std::int64_t frame = engine.GetRuntime().GetClock().FrameCount();
    const int routineAfter = routineFrames;
    engine.StepSeconds(0.5);
    // A routine resumed twice in a frame would make the left side larger, and a missed resume
    // would make it smaller.
    EXPECT_EQ(routineFrames - routineAfter,
              static_cast<int>(engine.GetRuntime().GetClock().FrameCount() - frame));
    // Only the mover's tween may be left. In the TweenCallback case a sequence that survived its
    // throw would make this 2.
    EXPECT_EQ(engine.Tweens().PlayingCount(), 1u);
}

// The last argument names each case after its site; googletest needs these names to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    EverySite, FrameException,
    ::testing::Values(ThrowCase{"FirstFrame", Site::FirstFrame},
                      ThrowCase{"PhysicsStep", Site::PhysicsStep}, ThrowCase{"Tick", Site::Tick},
                      ThrowCase{"LateTick", Site::LateTick},
                      ThrowCase{"TweenCallback", Site::TweenCallback},
                      ThrowCase{"Routine", Site::Routine}, ThrowCase{"MainQueue", Site::MainQueue}),
    [](const ::testing::TestParamInfo<ThrowCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace platform
