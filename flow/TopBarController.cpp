/*
 * Drives the run's progress bar, the level labels and the streak messages. Progress is worked out
 * afresh in every tick from three positions, while a message lives across frames: CollideEnemy
 * shows it and starts a timed sequence, and HideMessage ends it, called by that sequence or
 * earlier from outside. Both share shownMessage and the sequence id. Created must run first, as it
 * fetches the tween and random services.
 */
#include "flow/TopBarController.h"

#include "platform/loop/Random.h"
#include "platform/math/Saturating.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/text/NumberText.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"

namespace {

constexpr const char* kMessageSequenceId = "messageSequence";
constexpr double kMessageSeconds = 2.5;

}  // namespace

void TopBarController::Created() {
    RegisterInstance();
    tweens_ = &GetScene().Services().Get<platform::TweenEngine>();
    random_ = &GetScene().Services().Get<platform::Random>();
}

void TopBarController::Tick(float) {
    if (!progressRun)
        return;
    // Stays 0 when the player or a marker is missing, which empties the bar instead of freezing
    // it.
    float fraction = 0.0f;
    const PlayerController* player = PlayerController::Instance();
    if (player != nullptr && lengthStart && lengthEnd) {
        const float zp = player->GetTransform().Position().z;
        const float zs = lengthStart->GetTransform().Position().z;
        const float ze = lengthEnd->GetTransform().Position().z;
        // Equal depths would divide by zero; the image turns any NaN left into 0 as well.
        if (ze != zs)
            fraction = (zp - zs) / (ze - zs);
    }
    progressRun->SetFillAmount(fraction);
}

void TopBarController::UpdateLevelTxt(int level) {
    const std::string number = platform::NumberText::Integer(level);
    if (levelTxt)
        levelTxt->text = number;
    if (mainPopupLevelTxt)
        mainPopupLevelTxt->text = "Level: " + number;
}

void TopBarController::CollideEnemy(int value) {
    messageStreak = value >= 1 ? platform::SaturatingAdd(messageStreak, 1) : 0;
    if (messageStreak != messageCount)
        return;
    // A message still on screen keeps the streak counting past messageCount.
    if (IsMessageShowing() || !messagesAnimator)
        return;
    messageStreak = 0;

    messagesAnimator->Object().SetActive(true);
    // Kept in a member so that HideMessage disables the same label.
    shownMessage = random_->Range(0, static_cast<int>(messagesTxt.size()));
    if (!messagesTxt.empty() && messagesTxt[static_cast<std::size_t>(shownMessage)]) {
        messagesTxt[static_cast<std::size_t>(shownMessage)]->enabled = true;
    }
    tweens_->NewSequence()
        .SetId(kMessageSequenceId)
        .AppendInterval(kMessageSeconds)
        .AppendCallback([this] { HideMessage(); })
        .SetLink(Object());
}

bool TopBarController::IsMessageShowing() const {
    return messagesAnimator && messagesAnimator->Object().ActiveSelf();
}

void TopBarController::HideMessage() {
    if (messagesAnimator)
        messagesAnimator->Object().SetActive(false);
    if (shownMessage >= 0 && static_cast<std::size_t>(shownMessage) < messagesTxt.size() &&
        messagesTxt[static_cast<std::size_t>(shownMessage)]) {
        messagesTxt[static_cast<std::size_t>(shownMessage)]->enabled = false;
    }
    // Matters when the message is hidden early: a sequence left running would cut the next message
    // short.
    tweens_->Kill(kMessageSequenceId);
}
