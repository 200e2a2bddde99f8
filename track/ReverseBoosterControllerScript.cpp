/*
 * Spends the booster on the player's first touch by walking the current level's enemy list and
 * calling ReverseHealth on each enemy whose handle still resolves. Enemies outside that list keep
 * their sign. With no level controller or no current level nothing is flipped, yet the booster is
 * still used up and destroyed.
 */
#include "track/ReverseBoosterControllerScript.h"

#include "flow/GameEvents.h"
#include "flow/LevelControllerScript.h"
#include "flow/LevelDescriptionControllerScript.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/services/Haptics.h"
#include "player/PlayerController.h"
#include "track/EnemyController.h"
#include "track/TrackSupport.h"

void ReverseBoosterControllerScript::Created() {
    platform::ServiceRegistry& services = GetScene().Services();
    haptics_ = services.Find<platform::Haptics>();
    events_ = services.Find<GameEvents>();
}

void ReverseBoosterControllerScript::TriggerEnter(platform::Collider& other) {
    if (isTriggered || !other.Object().CompareTag("Player"))
        return;
    // Set before the flips: a second pass would undo the first, taking a health of 5 to -5 and
    // back to 5.
    isTriggered = true;
    if (haptics_ != nullptr)
        haptics_->Play(platform::HapticType::Selection);

    const LevelControllerScript* levels = LevelControllerScript::Instance();
    const LevelDescriptionControllerScript* level =
        levels != nullptr ? levels->currentLevel.Get() : nullptr;
    if (level != nullptr) {
        // An enemy destroyed after its absorption stays listed; its handle reads as empty.
        for (const auto& enemyRef : level->enemies) {
            if (EnemyController* enemy = enemyRef.Get())
                enemy->ReverseHealth();
        }
    }
    GetScene().Destroy(Object());
    if (const PlayerController* player = PlayerController::Instance())
        track::ReportContact(events_, "reverse", Object(), player->health);
}
