#pragma once

#include "platform/scene/Manager.h"
#include "platform/scene/Ref.h"

namespace platform {
class Text;
}

// The popup that closes every run. This is its place in the scene: it opens as the win or the
// lose popup with the joystick switched off, showing the run's crystals (and, on a win, the
// multiplier and the doubled reward) from the player, and tells GameEvents PopupShown("win" or
// "lose"). Payouts, advertisements and continuing come with the popup's buttons. Its own
// object is the popup; keep it inactive in the scene until a run ends.
class LevelPopupsControllerScript : public platform::Manager<LevelPopupsControllerScript> {
  public:
    platform::ObjectRef winImg;
    platform::ObjectRef loseImg;
    platform::Ref<platform::Text> winTxt;
    platform::Ref<platform::Text> priceTxt;
    platform::Ref<platform::Text> priceLoseTxt;
    platform::ObjectRef buyBtn;
    platform::ObjectRef okBtn;
    platform::ObjectRef okLoseBtn;

    template <class D>
    static void Describe(D& d) {
        d.Field("winImg", &LevelPopupsControllerScript::winImg);
        d.Field("loseImg", &LevelPopupsControllerScript::loseImg);
        d.Field("winTxt", &LevelPopupsControllerScript::winTxt);
        d.Field("priceTxt", &LevelPopupsControllerScript::priceTxt);
        d.Field("priceLoseTxt", &LevelPopupsControllerScript::priceLoseTxt);
        d.Field("buyBtn", &LevelPopupsControllerScript::buyBtn);
        d.Field("okBtn", &LevelPopupsControllerScript::okBtn);
        d.Field("okLoseBtn", &LevelPopupsControllerScript::okLoseBtn);
    }

    void Created() override;
    // Win: winTxt = crystals " x " multiplier, priceTxt = the doubled reward; winImg shown.
    void ShowWinPopup();
    // Lose: winTxt and priceLoseTxt = crystals; loseImg shown.
    void ShowLosePopup();
};
