#pragma once

#include "platform/assets/FieldSchema.h"
#include "platform/scene/Manager.h"
#include "platform/scene/Ref.h"

namespace platform {
class Text;
}
struct PopupView;

// The popup that closes every run; its own object is the popup (keep it inactive in the scene
// until a run ends). A win stores the next level at once and offers the doubled payout through
// a rewarded advertisement when one is loaded; a loss offers only to continue. The buttons pay
// the coins, load the level now stored and close the popup, through an interstitial at every
// third close ("InterAds" counts down from 3 and shows one only when it finds exactly 1 with an
// interstitial loaded). The joystick is off while the popup is open.
//
// Payouts are truncate(multiplier × crystals) and truncate(2 × (multiplier × crystals)) in single
// precision. Stored values edited by hand never crash it: a stored number that is not an
// integer reads as its default (the store's rule), sums saturate at the 32-bit limits and a
// product that is not a number pays 0.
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
        using platform::FieldUse;
        d.Field("winImg", &LevelPopupsControllerScript::winImg, FieldUse::Required);
        d.Field("loseImg", &LevelPopupsControllerScript::loseImg, FieldUse::Required);
        d.Field("winTxt", &LevelPopupsControllerScript::winTxt, FieldUse::Required);
        d.Field("priceTxt", &LevelPopupsControllerScript::priceTxt, FieldUse::Required);
        d.Field("priceLoseTxt", &LevelPopupsControllerScript::priceLoseTxt, FieldUse::Required);
        d.Field("buyBtn", &LevelPopupsControllerScript::buyBtn, FieldUse::Required);
        d.Field("okBtn", &LevelPopupsControllerScript::okBtn, FieldUse::Required);
        d.Field("okLoseBtn", &LevelPopupsControllerScript::okLoseBtn, FieldUse::Required);
        d.Handler("BuyBtnClick", &LevelPopupsControllerScript::BuyBtnClick);
        d.Handler("ReloadBtnClick", &LevelPopupsControllerScript::ReloadBtnClick);
    }

    void Created() override;
    // Win: stores "CurrentLevel" + 1, winTxt = crystals " x " multiplier, priceTxt = the doubled
    // reward, winImg shown; buyBtn and okBtn when a rewarded ad is loaded now, else okLoseBtn.
    void ShowWinPopup();
    // Lose: winTxt and priceLoseTxt = crystals; loseImg and okLoseBtn shown.
    void ShowLosePopup();

    // Button handler: pays truncate(m × c), loads the stored level, closes.
    void ReloadBtnClick();
    // Button handler: with a rewarded ad loaded, a light haptic and the ad; its reward runs
    // DoubleRewardReload. Does nothing without one.
    void BuyBtnClick();
    // Closes the popup, through an interstitial when "InterAds" is 1 and one is loaded (the
    // popup then stays open until it has closed).
    void HidePopup();

  private:
    void DoubleRewardReload();
    void ClosePopup();
    void Opened(const char* kind);
};
