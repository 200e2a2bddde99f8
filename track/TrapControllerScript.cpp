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
}

void TrapControllerScript::Tick(float) {
    if (track::DistanceToPlayer(*this) < static_cast<float>(disabledRadius)) {
        platform::GameObject* shown = model.Get();
        if (shown != nullptr && !shown->ActiveSelf())
            shown->SetActive(true);
    }
}

void TrapControllerScript::TriggerEnter(platform::Collider& other) {
    if (isTriggered || !other.Object().CompareTag("Player"))
        return;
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
