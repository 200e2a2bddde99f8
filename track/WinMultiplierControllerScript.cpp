/*
 * Keeps track of whether the player is inside the zone and reports the first entry. The inside
 * flag follows each enter and exit, while the reported flag is never cleared, so coming back sets
 * the former without a second report.
 */
#include "track/WinMultiplierControllerScript.h"

#include "flow/GameEvents.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"
#include "track/TrackSupport.h"

void WinMultiplierControllerScript::Created() {
    events_ = GetScene().Services().Find<GameEvents>();
}

void WinMultiplierControllerScript::TriggerEnter(platform::Collider& other) {
    if (!other.Object().CompareTag("Player"))
        return;
    isUserTrigger_ = true;
    if (!reported_) {
        reported_ = true;
        const PlayerController* player = PlayerController::Instance();
        track::ReportContact(events_, "multiplier", Object(),
                             player != nullptr ? player->health : 0);
    }
}

void WinMultiplierControllerScript::TriggerExit(platform::Collider& other) {
    if (other.Object().CompareTag("Player"))
        isUserTrigger_ = false;
}
