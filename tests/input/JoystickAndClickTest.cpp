#include <gtest/gtest.h>

#include "platform/input/FingerFilter.h"
#include "platform/input/Joystick.h"
#include "platform/ui/Button.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Image.h"
#include "tests/input/InputFixture.h"

namespace platform {
namespace {

class Counter : public Component {
  public:
    int clicks = 0;
};

void Bind(Button& button, Counter& counter) {
    button.onClick.target = &counter;
    button.onClick.handler = "Count";
    button.onClick.call = [](Component& c) { ++static_cast<Counter&>(c).clicks; };
}

// A joystick 200 x 200 px centred at (540, 1600) on its own canvas.
class InputJoystick : public InputFixture {
  protected:
    GameObject& joystickCanvas = CanvasObject("JoystickCanvas");
    GameObject& stickObject = Rect("Joystick", joystickCanvas, 440, 1500, 200, 200);
    Joystick& stick = stickObject.AddComponent<Joystick>();
};

TEST_F(InputJoystick, AFingerHoldingAStickThePlayerSeesDoesNotSteer) {
    stickObject.AddComponent<Image>();
    script.Down(590, 1600);
    runtime.StepFrame();
    EXPECT_TRUE(stick.IsHeld());
    EXPECT_TRUE(FingerFilter{}.GetFingers(input).empty());
}

TEST_F(InputJoystick, AFingerOnTheRectDrivesTheAxesUntilItLifts) {
    script.Down(590, 1600);  // half way to the right edge
    script.NextFrame();
    script.MoveTo(540, 1400);  // far above: clamped to full deflection up
    script.NextFrame();
    script.MoveTo(740, 1400);  // diagonal beyond the circle: kept on it
    script.NextFrame();
    script.Up();

    runtime.StepFrame();
    EXPECT_TRUE(stick.IsHeld());
    EXPECT_FLOAT_EQ(stick.Horizontal(), 0.5f);
    EXPECT_FLOAT_EQ(stick.Vertical(), 0.0f);
    // The stick draws nothing (a touch area), so the finger holding it steers as well.
    EXPECT_EQ(FingerFilter{}.GetFingers(input).size(), 1u);

    runtime.StepFrame();
    EXPECT_FLOAT_EQ(stick.Horizontal(), 0.0f);
    EXPECT_FLOAT_EQ(stick.Vertical(), 1.0f);
    runtime.StepFrame();
    EXPECT_NEAR(stick.Horizontal(), 0.7071f, 1e-4f);
    EXPECT_NEAR(stick.Vertical(), 0.7071f, 1e-4f);
    runtime.StepFrame();
    EXPECT_FALSE(stick.IsHeld());
    EXPECT_EQ(stick.Direction(), Vec3::Zero());
}

// On a half-size screen the stick is drawn, and held, at half the size and place.
TEST_F(InputJoystick, OnAnotherScreenTheAxesFollowThePlacedRect) {
    Camera& camera = scene.CreateObject("Camera").AddComponent<Camera>();
    camera.isMain = true;
    camera.SetScreenSize(540, 960);
    script.Down(245, 800);  // the placed rect is (220, 750) 100 x 100: half way to the left
    script.NextFrame();
    script.MoveTo(270, 750);  // the top edge of the placed rect
    script.NextFrame();
    script.Up();
    runtime.StepFrame();
    EXPECT_TRUE(stick.IsHeld());
    EXPECT_FLOAT_EQ(stick.Horizontal(), -0.5f);
    EXPECT_FLOAT_EQ(stick.Vertical(), 0.0f);
    runtime.StepFrame();
    EXPECT_FLOAT_EQ(stick.Horizontal(), 0.0f);
    EXPECT_FLOAT_EQ(stick.Vertical(), 1.0f);

    // Where the stick sits on the reference screen is nothing on this one.
    script.Down(540, 1600);
    runtime.StepFrame();
    runtime.StepFrame();
    EXPECT_FALSE(stick.IsHeld());
}

TEST_F(InputJoystick, HiddenJoystickIsNotTouchedAndScriptedAxesNeedItShown) {
    joystickCanvas.GetComponent<Canvas>()->enabled = false;
    script.Down(540, 1550);
    script.SetJoystick(0.3f, 0.4f);
    runtime.StepFrame();
    EXPECT_FALSE(stick.IsHeld());
    EXPECT_EQ(stick.Direction(), Vec3::Zero());
    EXPECT_EQ(FingerFilter{}.GetFingers(input).size(), 1u);  // steers instead
    ASSERT_EQ(script.Problems().size(), 1u);
    EXPECT_NE(script.Problems()[0].find("no shown joystick"), std::string::npos);

    joystickCanvas.GetComponent<Canvas>()->enabled = true;
    script.SetJoystick("JoystickCanvas/Joystick", 2.0f, -0.25f);  // clamped per axis
    runtime.StepFrame();
    EXPECT_FLOAT_EQ(stick.Horizontal(), 1.0f);
    EXPECT_FLOAT_EQ(stick.Vertical(), -0.25f);
    runtime.StepFrame();  // scripted axes stay until set again
    EXPECT_FLOAT_EQ(stick.Horizontal(), 1.0f);
}

// A bound button 300 x 100 px at (100, 100) on a canvas.
class InputButtons : public InputFixture {
  protected:
    InputButtons() { Bind(button, counter); }
    GameObject& canvasObject = CanvasObject("Canvas");
    GameObject& buttonObject = Rect("PlayBtn", canvasObject, 100, 100, 300, 100);
    Button& button = buttonObject.AddComponent<Button>();
    Counter& counter = scene.CreateObject("Counter").AddComponent<Counter>();
};

TEST_F(InputButtons, ScriptedClicksGoThroughTheButtonAndReportWhyNot) {
    script.Click("Canvas/PlayBtn");
    script.NextFrame();
    script.Click(buttonObject);
    script.Click("Canvas/Missing");
    runtime.StepFrame();
    EXPECT_EQ(counter.clicks, 1);

    button.interactable = false;
    runtime.StepFrame();
    EXPECT_EQ(counter.clicks, 1);
    ASSERT_EQ(script.Clicks().size(), 3u);
    EXPECT_TRUE(script.Clicks()[0].result.Handled());
    EXPECT_EQ(script.Clicks()[1].target, "Canvas/PlayBtn");
    EXPECT_EQ(script.Clicks()[1].result.Reason(), "disabled");
    EXPECT_EQ(script.Clicks()[2].result.Reason(), "not found");

    button.interactable = true;
    canvasObject.SetActive(false);
    script.Click(buttonObject);
    runtime.StepFrame();
    EXPECT_EQ(script.Clicks().back().result.Reason(), "hidden");
    EXPECT_EQ(counter.clicks, 1);
}

TEST_F(InputButtons, ATapThatBeginsAndEndsOnTheButtonClicksIt) {
    script.Down(150, 150);
    script.NextFrame();
    script.Up();  // same place: a tap
    script.NextFrame();
    script.Down(150, 150);
    script.NextFrame();
    script.MoveTo(700, 900);
    script.Up();  // slid off before lifting: no click
    script.NextFrame();
    script.Down(700, 900);
    script.NextFrame();
    script.MoveTo(150, 150);
    script.Up();  // began elsewhere: no click
    runtime.StepSeconds(7.0 / 60.0);
    EXPECT_TRUE(script.Idle());
    EXPECT_EQ(counter.clicks, 1);

    input.SetClickOnTap(false);
    script.Down(150, 150);
    script.Up();
    runtime.StepFrame();
    EXPECT_EQ(counter.clicks, 1);
}

}  // namespace
}  // namespace platform
