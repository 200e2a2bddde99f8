#include "flow/LevelPopupsControllerScript.h"

#include <string>

#include "flow/GameControllerScript.h"
#include "flow/GameEvents.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"

namespace {

void DisableJoystick() {
    GameControllerScript* game = GameControllerScript::Instance();
    if (game != nullptr && game->joystickCanvas)
        game->joystickCanvas->enabled = false;
}

void SetText(const platform::Ref<platform::Text>& label, std::string text) {
    if (label)
        label->text = std::move(text);
}

void SetShown(const platform::ObjectRef& object, bool shown) {
    if (object)
        object->SetActive(shown);
}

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

}  // namespace

void LevelPopupsControllerScript::Created() {
    RegisterInstance();
}

void LevelPopupsControllerScript::ShowWinPopup() {
    DisableJoystick();
    const RunResult run = ReadRun();
    SetText(winTxt, platform::NumberText::Integer(run.crystals) + " x " +
                        platform::NumberText::Float(run.multiplier));
    // Single precision throughout, as the payout computes it: the count as a float times the
    // multiplier, then doubled.
    const float reward = static_cast<float>(run.crystals) * run.multiplier;
    SetText(priceTxt, platform::NumberText::Float(2.0f * reward));
    SetShown(winImg, true);
    SetShown(loseImg, false);
    Object().SetActive(true);
    if (auto* events = GetScene().Services().Find<GameEvents>())
        events->PopupShown("win");
}

void LevelPopupsControllerScript::ShowLosePopup() {
    DisableJoystick();
    const std::string crystals = platform::NumberText::Integer(ReadRun().crystals);
    SetText(winTxt, crystals);
    SetText(priceLoseTxt, crystals);
    SetShown(winImg, false);
    SetShown(loseImg, true);
    SetShown(buyBtn, false);
    SetShown(okLoseBtn, true);
    SetShown(okBtn, false);
    Object().SetActive(true);
    if (auto* events = GetScene().Services().Find<GameEvents>())
        events->PopupShown("lose");
}
