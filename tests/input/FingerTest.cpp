#include <gtest/gtest.h>

#include <vector>

#include "platform/input/FingerFilter.h"
#include "platform/ui/Image.h"
#include "tests/input/InputFixture.h"

namespace platform {
namespace {

using InputFingers = InputFixture;

std::vector<int> Indices(const std::vector<Finger>& fingers) {
    std::vector<int> indices;
    for (const Finger& finger : fingers)
        indices.push_back(finger.index);
    return indices;
}

TEST_F(InputFingers, FingerFilterLeavesOutFingersThatBeganOverShownUi) {
    GameObject& hud = CanvasObject("Hud");
    Rect("TopBar", hud, 0, 0, 1080, 200).AddComponent<Image>();
    // A touch area that draws nothing (a full-screen joystick's, say) is not UI to the player.
    Rect("TouchArea", hud, 0, 800, 1080, 400);
    GameObject& popup = CanvasObject("Popup", false);
    Rect("Panel", popup, 0, 1700, 1080, 220).AddComponent<Image>();

    script.Down(500, 100, 0);         // over the HUD's top bar
    script.Down(500, 1800, 1);        // over the disabled popup canvas: not over UI
    script.Down(500, 700, 2);         // in the open
    script.Down(500, 950, 3, 1 | 4);  // a mouse pointer with the left and middle buttons, over
                                      // the touch area
    runtime.StepFrame();
    ASSERT_EQ(input.Fingers().size(), 4u);
    EXPECT_TRUE(input.FindFinger(0)->startedOverGui);
    EXPECT_FALSE(input.FindFinger(1)->startedOverGui);
    EXPECT_FALSE(input.FindFinger(3)->startedOverGui);
    EXPECT_TRUE(input.FindFinger(3)->startedOver.Get() != nullptr);

    FingerFilter overTopBar;
    overTopBar.requiredSelectable = scene.FindByPath("Hud");
    FingerFilter twoFingers;
    twoFingers.requiredFingerCount = 2;
    FingerFilter threeFingers;
    threeFingers.requiredFingerCount = 3;
    FingerFilter leftMouse;
    leftMouse.requiredMouseButtons = 1;
    FingerFilter everyone;
    everyone.ignoreStartedOverGui = false;
    const struct {
        const char* name;
        FingerFilter filter;
        std::vector<int> expected;
    } cases[] = {
        {"default", FingerFilter{}, {1, 2, 3}},
        {"including GUI", everyone, {0, 1, 2, 3}},
        {"count that does not match", twoFingers, {}},
        {"count that matches", threeFingers, {1, 2, 3}},
        {"mouse button", leftMouse, {3}},
        {"selectable ancestor", overTopBar, {0, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Indices(c.filter.GetFingers(input)), c.expected) << c.name;
    }
}

TEST_F(InputFingers, FingerLifeFromDownToTheFrameAfterItsLift) {
    FingerFilter filter;
    script.Down(100, 1000);
    runtime.StepFrame();
    const Finger* finger = input.FindFinger(0);
    ASSERT_NE(finger, nullptr);
    EXPECT_TRUE(finger->down && finger->set && !finger->up);
    EXPECT_EQ(finger->ScreenDelta(), Vec3::Zero());

    // UI that appears under a finger already down does not change where it began.
    GameObject& hud = CanvasObject("Hud");
    Rect("Cover", hud, 0, 0, 1080, 1920);
    script.Move(30, -10);
    runtime.StepFrame();
    finger = input.FindFinger(0);
    EXPECT_FALSE(finger->down);
    EXPECT_FALSE(finger->startedOverGui);
    EXPECT_EQ(finger->ScreenDelta(), Vec3(30, -10, 0));
    EXPECT_EQ(finger->screenPosition, Vec3(130, 990, 0));
    EXPECT_NEAR(finger->age, 1.0 / 60.0, 1e-6);

    script.Up();
    runtime.StepFrame();
    const std::vector<Finger> lifted = filter.GetFingers(input);
    ASSERT_EQ(lifted.size(), 1u);
    EXPECT_TRUE(lifted[0].up);
    EXPECT_FALSE(lifted[0].set);
    EXPECT_EQ(lifted[0].ScreenDelta(), Vec3::Zero());

    runtime.StepFrame();
    EXPECT_TRUE(input.Fingers().empty());
    EXPECT_TRUE(script.Problems().empty());
}

TEST_F(InputFingers, ScreenDeltaAveragesTheFingersAndDragSpreadsOverFrames) {
    EXPECT_EQ(ScreenDelta(input.Fingers()), Vec3::Zero());
    script.Down(100, 500, 0);
    script.Down(300, 500, 1);
    script.NextFrame();
    script.Move(10, 0, 0);
    script.Move(20, 4, 1);
    runtime.StepFrame();
    EXPECT_EQ(ScreenDelta(input.Fingers()), Vec3::Zero());  // nothing moved in the down frame
    runtime.StepFrame();
    EXPECT_EQ(ScreenDelta(input.Fingers()), Vec3(15, 2, 0));
    EXPECT_EQ(ScreenCenter(input.Fingers()), Vec3(215, 502, 0));

    // A drag of 100 px over 3 frames moves by thirds that add up exactly, then the lift.
    script.Drag(100, 0, 3, 0);
    script.Up(0);
    float travelled = 0.0f;
    for (int frame = 0; frame < 3; ++frame) {
        runtime.StepFrame();
        const float step = input.FindFinger(0)->ScreenDelta().x;
        EXPECT_NEAR(step, 100.0f / 3.0f, 1e-3f);
        travelled += step;
    }
    EXPECT_FLOAT_EQ(input.FindFinger(0)->screenPosition.x, 210.0f);
    runtime.StepFrame();
    EXPECT_TRUE(input.FindFinger(0)->up);
    EXPECT_TRUE(script.Idle());
    EXPECT_NEAR(travelled, 100.0f, 1e-3f);
}

TEST(InputDampenFactor, FrameRateIndependentShare) {
    const struct {
        float damping;
        float seconds;
        float expected;
    } cases[] = {
        {10.0f, 0.02f, 0.18127f}, {10.0f, 0.0f, 0.0f},   {0.0f, 0.5f, 0.0f},
        {-1.0f, 0.02f, 1.0f},     {1000.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(DampenFactor(c.damping, c.seconds), c.expected, 1e-5f)
            << c.damping << " over " << c.seconds;
    }
    // Two half steps cover the same share as one whole step.
    const float half = DampenFactor(10.0f, 0.01f);
    EXPECT_NEAR(1.0f - (1.0f - half) * (1.0f - half), DampenFactor(10.0f, 0.02f), 1e-6f);
}

// A device that reports nonsense: moves and lifts of fingers that are not down.
class RawSource : public FingerSource {
  public:
    void Poll(std::vector<FingerEvent>& out) override {
        out.insert(out.end(), next.begin(), next.end());
        next.clear();
    }
    std::vector<FingerEvent> next;
};

TEST_F(InputFingers, StrayDeviceEventsAreSkippedAndCounted) {
    RawSource device;
    input.SetSource(&device);
    device.next = {{FingerEvent::Kind::kMove, 7, 1, 1, 0},
                   {FingerEvent::Kind::kUp, 8, 1, 1, 0},
                   {FingerEvent::Kind::kDown, 1, 10, 10, 0},
                   {FingerEvent::Kind::kDown, 1, 50, 60, 0}};  // a second down restarts it
    runtime.StepFrame();
    EXPECT_EQ(input.IgnoredEventCount(), 2);
    ASSERT_EQ(input.Fingers().size(), 1u);
    EXPECT_EQ(input.Fingers()[0].startScreenPosition, Vec3(50, 60, 0));

    // The script reports its own misuse instead of sending it.
    input.SetSource(&script);
    script.Move(5, 5, 4);
    script.Down(0, 0, 2);
    script.Down(0, 0, 2);
    runtime.StepFrame();
    ASSERT_EQ(script.Problems().size(), 2u);
    EXPECT_NE(script.Problems()[0].find("finger 4 is not down"), std::string::npos);
    EXPECT_NE(script.Problems()[1].find("finger 2 is already down"), std::string::npos);
}

}  // namespace
}  // namespace platform
