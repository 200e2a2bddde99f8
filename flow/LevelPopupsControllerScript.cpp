/*
 * Runs the popup that ends a run, from filling its labels to paying the coins and loading a level.
 * A win or a loss only reads the run, so the player's crystals stay until a button pays. Both
 * payouts then take the same path: take the run, add the coins to the store, load the stored
 * level, close. Closing goes either straight through or through an interstitial whose callback
 * finishes the job. The settings store carries the level number, the balance and the ad countdown
 * between these steps.
 */
#include "flow/LevelPopupsControllerScript.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "ads/AdsScript.h"
#include "flow/GameControllerScript.h"
#include "flow/GameEvents.h"
#include "flow/LevelControllerScript.h"
#include "flow/SavedKeys.h"
#include "platform/math/Saturating.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/store/SettingsStore.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"

namespace {

// Switches the joystick's canvas rather than its object; without a game controller or a canvas it
// does nothing.
void SetJoystickEnabled(bool enabled) {
    GameControllerScript* game = GameControllerScript::Instance();
    if (game != nullptr && game->joystickCanvas)
        game->joystickCanvas->enabled = enabled;
}

void SetText(const platform::Ref<platform::Text>& label, std::string text) {
    if (label)
        label->text = std::move(text);
}

void SetShown(const platform::ObjectRef& object, bool shown) {
    if (object)
        object->SetActive(shown);
}

// The defaults stand for a run without a player: 0 crystals at multiplier 1, which pays 0.
struct RunResult {
    int crystals = 0;
    float multiplier = 1.0f;
};

RunResult ReadRun() {
    RunResult run;
    if (const PlayerController* player = PlayerController::Instance()) {
        run.crystals = player->CrystalsCount;
        run.multiplier = player->Multiplier;
    }
    return run;
}

// Reads the run and sets the player's crystal count to 0, as a payout does.
RunResult TakeRun() {
    // Read before the count is zeroed, since the caller pays from this copy. A second click on a
    // popup still open behind an interstitial therefore finds no crystals left from this run and
    // pays 0.
    const RunResult run = ReadRun();
    if (PlayerController* player = PlayerController::Instance())
        player->CrystalsCount = 0;
    return run;
}

// Toward zero; a product beyond the 32-bit range saturates, one that is not a number pays 0.
int Truncate(float value) {
    if (std::isnan(value))
        return 0;
    // The largest int, 2147483647, has no exact float and would round up to this value, so the
    // upper test must include equality. Casting a float outside the int range is undefined
    // behaviour, which is why both ends are tested first.
    constexpr float kLimit = 2147483648.0f;  // 2^31
    if (value >= kLimit)
        return std::numeric_limits<int>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int>::min();
    // The cast drops the fraction: 10.5 becomes 10 and -10.5 becomes -10.
    return static_cast<int>(value);
}

// A balance of 2147483640 with a payout of 100 stays at 2147483647 instead of wrapping to a
// negative number.
void PayCoins(platform::SettingsStore& store, int payout) {
    SavedKeys::Write(store, SavedKeys::UserCoins,
                     platform::SaturatingAdd(SavedKeys::Read(store, SavedKeys::UserCoins), payout));
}

// After a win the stored number is already the next level, after a loss it is still the one just
// played, so both cases share this call. Without a level controller nothing loads, but the payout
// and the close still go on.
void LoadStoredLevel(platform::SettingsStore& store) {
    if (LevelControllerScript* levels = LevelControllerScript::Instance())
        levels->LoadLevel(SavedKeys::Read(store, SavedKeys::CurrentLevel));
}

// True implies that an AdsScript instance exists; BuyBtnClick relies on this when it uses the
// instance unchecked.
bool RewardedAvailable() {
    const AdsScript* ads = AdsScript::Instance();
    return ads != nullptr && ads->IsRewardedAdsAvailable();
}

bool InterstitialAvailable() {
    const AdsScript* ads = AdsScript::Instance();
    return ads != nullptr && ads->IsInterAdsAvailable();
}

}  // namespace

void LevelPopupsControllerScript::Created() {
    RegisterInstance();
}

void LevelPopupsControllerScript::ShowWinPopup() {
    SetJoystickEnabled(false);
    platform::SettingsStore& store = GetScene().Services().Get<platform::SettingsStore>();
    // Stored on opening, not on a button click, so quitting with the popup open keeps the
    // progress. Each call moves on by one level: a stored 4 becomes 5, and a second call for the
    // same win would make it 6.
    SavedKeys::Write(store, SavedKeys::CurrentLevel,
                     platform::SaturatingAdd(SavedKeys::Read(store, SavedKeys::CurrentLevel), 1));
    const RunResult run = ReadRun();
    SetText(winTxt, platform::NumberText::Integer(run.crystals) + " x " +
                        platform::NumberText::Float(run.multiplier));
    // Single precision throughout, as the payout computes it: the count as a float times the
    // multiplier, then doubled.
    const float reward = static_cast<float>(run.crystals) * run.multiplier;
    // Shows the product before truncation, so the label can carry a fraction that the payout
    // drops.
    SetText(priceTxt, platform::NumberText::Float(2.0f * reward));
    SetShown(winImg, true);
    SetShown(loseImg, false);
    // Asked only here: the buttons stay as set while the popup is open.
    const bool rewarded = RewardedAvailable();
    SetShown(buyBtn, rewarded);
    SetShown(okLoseBtn, !rewarded);
    SetShown(okBtn, rewarded);
    Object().SetActive(true);
    // Comes last because it reports the labels and buttons as they now stand.
    Opened("win");
}

void LevelPopupsControllerScript::ShowLosePopup() {
    SetJoystickEnabled(false);
    // The multiplier is left out of both labels here, though ReloadBtnClick still applies the
    // player's multiplier to the payout.
    const std::string crystals = platform::NumberText::Integer(ReadRun().crystals);
    SetText(winTxt, crystals);
    SetText(priceLoseTxt, crystals);
    SetShown(winImg, false);
    SetShown(loseImg, true);
    SetShown(buyBtn, false);
    SetShown(okLoseBtn, true);
    SetShown(okBtn, false);
    Object().SetActive(true);
    Opened("lose");
}

void LevelPopupsControllerScript::ReloadBtnClick() {
    platform::SettingsStore& store = GetScene().Services().Get<platform::SettingsStore>();
    const RunResult run = TakeRun();
    // 7 crystals at multiplier 1.5 give 10.5 and pay 10.
    PayCoins(store, Truncate(run.multiplier * static_cast<float>(run.crystals)));
    LoadStoredLevel(store);
    HidePopup();
}

void LevelPopupsControllerScript::BuyBtnClick() {
    // Checked again on the click, because the ad that was loaded when the popup opened may be gone
    // by now.
    if (!RewardedAvailable())
        return;
    GetScene().Services().Get<platform::Haptics>().Play(platform::HapticType::LightImpact);
    // The popup outlives the ad in a normal run; a handle keeps a late reward harmless.
    AdsScript::Instance()->ShowRewarded([self = platform::Ref<LevelPopupsControllerScript>(this)] {
        if (self)
            self->DoubleRewardReload();
    });
}

void LevelPopupsControllerScript::DoubleRewardReload() {
    platform::ServiceRegistry& services = GetScene().Services();
    platform::SettingsStore& store = services.Get<platform::SettingsStore>();
    const RunResult run = TakeRun();
    // Doubled before truncation: 7 crystals at 1.5 give 10.5, then 21, and pay 21; doubling the
    // truncated 10 would pay only 20 and disagree with the price shown.
    PayCoins(store, Truncate(2.0f * (run.multiplier * static_cast<float>(run.crystals))));
    LoadStoredLevel(store);
    // This close counts toward the interstitial like that of the plain payout.
    HidePopup();
    services.Get<platform::Analytics>().AdEvent(platform::AdAction::RewardReceived,
                                                platform::AdType::RewardedVideo, "admob",
                                                "[MULTIPLY_BTN]");
}

void LevelPopupsControllerScript::HidePopup() {
    platform::SettingsStore& store = GetScene().Services().Get<platform::SettingsStore>();
    // Starting from 3, the first close stores 2 and the second stores 1; the third finds 1 and,
    // with an interstitial loaded, stores 3 again and shows it.
    const int countdown = SavedKeys::Read(store, SavedKeys::InterAds);
    if (InterstitialAvailable() && countdown == 1) {
        // Reset before the ad is shown, so the count restarts however the ad ends.
        SavedKeys::Write(store, SavedKeys::InterAds, SavedKeys::InterAds.defaultValue);
        AdsScript::Instance()->ShowInterstitial(
            [self = platform::Ref<LevelPopupsControllerScript>(this)] {
                if (self)
                    self->ClosePopup();
            });
        // The popup stays up and the joystick off until the callback runs ClosePopup.
        return;
    }
    // Equality with 1, not at most 1: a countdown that missed its interstitial keeps falling.
    SavedKeys::Write(store, SavedKeys::InterAds, platform::SaturatingAdd(countdown, -1));
    SetJoystickEnabled(true);
    Object().SetActive(false);
}

// Last step of the interstitial path. It leaves the countdown alone, since HidePopup has already
// reset it.
void LevelPopupsControllerScript::ClosePopup() {
    SetJoystickEnabled(true);
    Object().SetActive(false);
}

// Sends a snapshot of the popup to GameEvents; without that service the popup works the same and
// nothing is sent.
void LevelPopupsControllerScript::Opened(const char* kind) {
    auto* events = GetScene().Services().Find<GameEvents>();
    if (events == nullptr)
        return;
    auto textOf = [](const platform::Ref<platform::Text>& label) {
        return label ? label->text : std::string();
    };
    auto shown = [](const platform::ObjectRef& object) { return object && object->ActiveSelf(); };
    PopupView view;
    view.kind = kind;
    view.winTxt = textOf(winTxt);
    // Only the price label that this kind of popup fills is copied, so text left from an earlier
    // popup of the other kind is not reported.
    if (view.kind == "win") {
        view.priceTxt = textOf(priceTxt);
    } else {
        view.priceLoseTxt = textOf(priceLoseTxt);
    }
    view.buyBtn = shown(buyBtn);
    view.okBtn = shown(okBtn);
    view.okLoseBtn = shown(okLoseBtn);
    events->PopupOpened(view);
}
