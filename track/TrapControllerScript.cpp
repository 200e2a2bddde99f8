/*
 * Hides a distant trap's model at the start, shows it when the player comes near and charges
 * health on the first contact. Hiding is done once in FirstFrame, and the proximity callback can
 * only show. The camera rig and the report read the player's health after PlayerDamage, so both
 * get the value it left.
 */
#include "track/TrapControllerScript.h"

#include "flow/GameEvents.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "player/CameraUpToHealth.h"
#include "player/PlayerController.h"
#include "track/TrackSupport.h"

void TrapControllerScript::Created() {
    events_ = GetScene().Services().Find<GameEvents>();
}

void TrapControllerScript::FirstFrame() {
    if (track::DistanceToPlayer(*this) > static_cast<float>(disabledRadius) && model)
        model->SetActive(false);
    platform::Proximity::WatchDef watch;
    watch.radius = static_cast<float>(disabledRadius);
    watch.changed = &PlayerDistanceChanged;
    track::WatchPlayerDistance(*this, watch);
}

void TrapControllerScript::PlayerDistanceChanged(platform::Component& self, bool within) {
    if (!within)
        return;
    platform::GameObject* shown = static_cast<TrapControllerScript&>(self).model.Get();
    if (shown != nullptr && !shown->ActiveSelf())
        shown->SetActive(true);
}

void TrapControllerScript::TriggerEnter(platform::Collider& other) {
    if (isTriggered || !other.Object().CompareTag("Player"))
        return;
    // Set before the controller lookup, so a tagged collider without a controller also uses up the
    // contact, with no damage and no report.
    isTriggered = true;
    // The trap takes the controller from the collider's own object only.
    PlayerController* player = other.Object().GetComponent<PlayerController>();
    if (player == nullptr)
        return;
    player->PlayerDamage(health);
    if (CameraUpToHealth* rig = CameraUpToHealth::Instance())
        rig->ChangeUpPosition(player->health);
    track::ReportContact(events_, "trap", Object(), player->health);
}
