/*
 * Checks how mouse and touch calls turn into numbered finger steps, and when an ad card takes a
 * press or closes on it. The input tests feed calls to a WindowInput, take what has gathered since
 * the last Take and compare it as short text lines made by Describe. SetSizes comes first, since
 * the expected pixels depend on the sizes it gives. The ad card test needs no input object: it
 * asks AdCard about points directly.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/AdCard.h"
#include "app/window/WindowInput.h"

namespace {

using Kind = RunScript::Step::Kind;

// "down 0 200 400", "moveTo 1 540 480", "up 0": what a frame receives, in pixels.
std::vector<std::string> Describe(const std::vector<RunScript::Step>& steps) {
    std::vector<std::string> lines;
    for (const RunScript::Step& step : steps) {
        // Coordinates are cut to whole pixels, so the expected text does not depend on how floats
        // are printed.
        const int x = static_cast<int>(step.x);
        const int y = static_cast<int>(step.y);
        switch (step.kind) {
            case Kind::Down:
                lines.push_back(fmt::format("down {} {} {}", step.finger, x, y));
                break;
            case Kind::MoveTo:
                lines.push_back(fmt::format("moveTo {} {} {}", step.finger, x, y));
                break;
            case Kind::Up:
                lines.push_back(fmt::format("up {}", step.finger));
                break;
            default:
                lines.push_back("other");
        }
    }
    return lines;
}

TEST(WindowInput, MouseAndTouchesBecomeFingersInDrawablePixels) {
    WindowInput input;
    input.SetSizes(1080, 1920, 540, 960);  // a high-DPI screen: two pixels a point
    input.MouseMove(10, 10);               // no button held: no finger
    input.MouseDown(100, 200);
    input.MouseMove(110, 200);
    input.MouseMove(120, 210);  // folds into the move before it
    input.TouchDown(7001, 0.5f, 0.25f);
    input.TouchMove(7001, 0.5f, 0.5f);
    input.TouchDown(7002, 0.0f, 1.0f);
    input.TouchUp(7001, 0.5f, 0.5f);
    input.MouseUp(120, 210);
    // Mouse points are doubled (100, 200 gives 200, 400) and touch fractions are multiplied by the
    // drawable size (0.5 of 1080 is 540). A release first yields a moveTo at its own position and
    // then the up, even where the finger has not moved since its last step.
    EXPECT_EQ(Describe(input.Take()),
              (std::vector<std::string>{"down 0 200 400", "moveTo 0 240 420", "down 1 540 480",
                                        "moveTo 1 540 960", "down 2 0 1920", "moveTo 1 540 960",
                                        "up 1", "moveTo 0 240 420", "up 0"}));
    EXPECT_TRUE(input.Take().empty()) << "a frame takes the steps once";

    // Finger numbers are reused once free, so a long game keeps them small.
    input.TouchDown(7003, 0.1f, 0.1f);
    // Touch 7002 still holds finger 2, so the new touch gets 1, which 7001 freed; 0.1 of 1080 by
    // 1920 is 108, 192.
    EXPECT_EQ(Describe(input.Take()), std::vector<std::string>{"down 1 108 192"});
}

TEST(WindowInput, StepsWaitForTheNextFrameSoALiftDuringAPauseIsNotLost) {
    WindowInput input;
    input.SetSizes(540, 960, 540, 960);
    input.MouseDown(50, 60);
    EXPECT_EQ(Describe(input.Take()), std::vector<std::string>{"down 0 50 60"});
    // Paused: no frame takes anything while the button is let go.
    input.MouseMove(70, 60);
    input.MouseUp(70, 60);
    EXPECT_EQ(Describe(input.Take()), (std::vector<std::string>{"moveTo 0 70 60", "up 0"}));
}

TEST(WindowInput, APressOnTheAdCardIsTheCardsAndAGameFingerStillLifts) {
    WindowInput input;
    input.SetSizes(540, 960, 540, 960);
    input.MouseDown(10, 10);  // steering when the ad comes up
    input.SetPressesGoToCard(true);
    input.TouchDown(1, 0.5f, 0.5f);
    const WindowInput::Press press = input.TakeCardPress();
    EXPECT_TRUE(press.happened);
    EXPECT_FLOAT_EQ(press.x, 270.0f);
    EXPECT_FLOAT_EQ(press.y, 480.0f);
    EXPECT_FALSE(input.TakeCardPress().happened);
    input.SetPressesGoToCard(false);  // the card closed while the touch is held
    input.TouchMove(1, 0.6f, 0.5f);
    input.TouchUp(1, 0.6f, 0.5f);
    input.MouseUp(10, 10);
    // The mouse went down before the card took presses, so its lift still reaches the game. The
    // touch that began on the card leaves no step, even though its move and lift come after the
    // card closed.
    EXPECT_EQ(Describe(input.Take()),
              (std::vector<std::string>{"down 0 10 10", "moveTo 0 10 10", "up 0"}));
}

TEST(AdCard, OnlyTheCloseButtonOfAnAdWhoseTimeIsOverCloses) {
    const platform::ScreenRect button = AdCard::CloseButton(540, 960);
    // The centre of the button, so that x stays inside it when a later check moves y alone past
    // the edge.
    const float x = button.x + button.width / 2;
    const float y = button.y + button.height / 2;
    platform::AdOnScreen ad;
    ad.rewarded = true;
    ad.remainingSeconds = 1.0;
    EXPECT_FALSE(AdCard::PressCloses({ad}, x, y, 540, 960)) << "its time still runs";
    ad.closable = true;
    ad.remainingSeconds = 0.0;
    EXPECT_TRUE(AdCard::PressCloses({ad}, x, y, 540, 960));
    EXPECT_FALSE(AdCard::PressCloses({ad}, x, button.y - 5, 540, 960)) << "beside the button";
    EXPECT_FALSE(AdCard::PressCloses({}, x, y, 540, 960)) << "no ad on screen";
}

}  // namespace
