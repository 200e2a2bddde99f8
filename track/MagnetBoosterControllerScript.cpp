/*
 * Grants the magnet booster on the player's first touch. The flag is set before any effect, so
 * later trigger events do nothing, and the pickup is used up even when no player instance exists.
 */
#include "track/MagnetBoosterControllerScript.h"

#include "flow/GameEvents.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/services/Haptics.h"
#include "player/PlayerController.h"
#include "track/TrackSupport.h"

void MagnetBoosterControllerScript::Created() {
    platform::ServiceRegistry& services = GetScene().Services();
    haptics_ = services.Find<platform::Haptics>();
    events_ = services.Find<GameEvents>();
}

void MagnetBoosterControllerScript::TriggerEnter(platform::Collider& other) {
    if (isTriggered || !other.Object().CompareTag("Player"))
        return;
    isTriggered = true;
    if (haptics_ != nullptr)
        haptics_->Play(platform::HapticType::Selection);
    PlayerController* player = PlayerController::Instance();
    if (player != nullptr)
        player->EnableMagnetBooster();
    // The object is read again below for its path, so it has to stay readable until this handler
    // returns.
    GetScene().Destroy(Object());
    if (player != nullptr)
        track::ReportContact(events_, "magnet", Object(), player->health);
}
