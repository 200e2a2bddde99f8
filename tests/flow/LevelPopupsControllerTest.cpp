#include <string>
#include <vector>

#include "FlowFixture.h"
#include "flow/LevelPopupsControllerScript.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace flow_test {
namespace {

class PopupsTest : public FlowTest {
  protected:
    LevelPopupsControllerScript& Popups() { return *GameControllerScript::Instance()->levelPopups; }
    bool Shown(const std::string& path) { return Find(path)->ActiveSelf(); }
    bool JoystickEnabled() { return GameControllerScript::Instance()->joystickCanvas->enabled; }
};

TEST_F(PopupsTest, TheWinPopupShowsCrystalsTimesMultiplierAndTheDoubledReward) {
    Start();
    engine->StepFrame();
    EXPECT_FALSE(Shown("UI/Popup"));
    EXPECT_TRUE(JoystickEnabled());
    Player().CrystalsCount = 3;
    Player().Multiplier = 1.25f;

    Popups().ShowWinPopup();
    EXPECT_TRUE(Shown("UI/Popup"));
    EXPECT_EQ(LevelPopupsControllerScript::Instance(), &Popups());  // registered when shown
    EXPECT_FALSE(JoystickEnabled());
    EXPECT_EQ(Popups().winTxt->text, "3 x 1.25");
    EXPECT_EQ(Popups().priceTxt->text, "7.5");
    EXPECT_TRUE(Shown("UI/Popup/WinImg"));
    EXPECT_FALSE(Shown("UI/Popup/LoseImg"));
    EXPECT_EQ(events.popups, std::vector<std::string>{"win"});
}

TEST_F(PopupsTest, TheLosePopupShowsTheCrystalsAndOnlyTheContinueButton) {
    Start();
    engine->StepFrame();
    Player().CrystalsCount = 3;

    Popups().ShowLosePopup();
    EXPECT_TRUE(Shown("UI/Popup"));
    EXPECT_FALSE(JoystickEnabled());
    EXPECT_EQ(Popups().winTxt->text, "3");
    EXPECT_EQ(Popups().priceLoseTxt->text, "3");
    EXPECT_FALSE(Shown("UI/Popup/WinImg"));
    EXPECT_TRUE(Shown("UI/Popup/LoseImg"));
    EXPECT_FALSE(Shown("UI/Popup/BuyBtn"));
    EXPECT_FALSE(Shown("UI/Popup/OkBtn"));
    EXPECT_TRUE(Shown("UI/Popup/OkLoseBtn"));
    EXPECT_EQ(events.popups, std::vector<std::string>{"lose"});
}

}  // namespace
}  // namespace flow_test
