#pragma once

#include <cstdint>
#include <vector>

#include "platform/assets/FieldSchema.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "track/EnemyColorConfig.h"

namespace platform {
class Animator;
class MeshRenderer;
class ParticleSystem;
class Text;
class TweenEngine;
}  // namespace platform
class GameEvents;
class PlayerController;

// A figure on the track with a signed health number. Health 0 or more is green and feeds the
// player on contact; below 0 is red and costs the player its absolute value (0 is drawn green but
// counts as a damage hit of 0). Colours and size follow the health, fading over
// changeColorDuration at every change of kind. A contact the player survives absorbs the figure:
// it flies into the player and the enemy is destroyed 1.0 s later.
class EnemyController : public platform::Component {
  public:
    // Designer fields.
    platform::Ref<platform::Animator> enemyAnimator;  // bools "isGreen", "isConsume"
    platform::ObjectRef model;                        // the visible figure
    std::vector<platform::Ref<platform::MeshRenderer>> enemyMeshRenderer;  // may be empty
    EnemyColorConfig greenMaterial;    // colours while health >= 0
    EnemyColorConfig redMaterial;      // colours while health < 0
    EnemyColorConfig yellowMaterial;   // kept for the designers; nothing reads it
    float changeColorDuration = 0.0f;  // seconds of one colour and size change
    std::int32_t health = 0;
    platform::Ref<platform::Text> healthLbl;
    platform::Ref<platform::ParticleSystem> consumeParticles;     // contact at health >= 1
    platform::Ref<platform::ParticleSystem> consumeRedParticles;  // contact at health <= 0
    std::int32_t disabledRadius = 48;                             // world units

    // State.
    std::int32_t appliedHealth = -1000000;         // health the current targets were computed for
    const EnemyColorConfig* fromColors = nullptr;  // greenMaterial, redMaterial or none
    const EnemyColorConfig* toColors = nullptr;
    platform::Vec3 fromScale;
    platform::Vec3 toScale;
    float colorTime = 0.0f;  // seconds into the current change
    bool isHidden = false;
    bool isConsumed = false;
    bool isBoosted = false;
    bool isTriggered = false;

    template <class D>
    static void Describe(D& d) {
        using platform::FieldUse;
        d.Field("enemyAnimator", &EnemyController::enemyAnimator, FieldUse::Required);
        d.Field("model", &EnemyController::model, FieldUse::Required);
        d.Field("enemyMeshRenderer", &EnemyController::enemyMeshRenderer, FieldUse::Required);
        d.Field("greenMaterial", &EnemyController::greenMaterial);
        d.Field("redMaterial", &EnemyController::redMaterial);
        d.Field("yellowMaterial", &EnemyController::yellowMaterial);
        d.Field("changeColorDuration", &EnemyController::changeColorDuration);
        d.Field("health", &EnemyController::health);
        d.Field("healthLbl", &EnemyController::healthLbl, FieldUse::Required);
        d.Field("consumeParticles", &EnemyController::consumeParticles, FieldUse::Required);
        d.Field("consumeRedParticles", &EnemyController::consumeRedParticles, FieldUse::Required);
        d.Field("disabledRadius", &EnemyController::disabledRadius);
    }

    void Created() override;
    void FirstFrame() override;
    void Tick(float deltaSeconds) override;
    void TriggerEnter(platform::Collider& other) override;

    // Flips the sign of health and fades to the matching colours and size; the label keeps its
    // text. Ignored once absorbed.
    void ReverseHealth();
    // true: turns a red enemy green and remembers it; false: flips back an enemy it had turned
    // green, whatever its sign is now. Ignored once absorbed.
    void BoostUpHealth(bool boost);

  private:
    // A hidden enemy is shown the first time the player comes within disabledRadius.
    static void PlayerDistanceChanged(platform::Component& self, bool within);
    void BeginColorChange();
    // Advances the change by the frame's length; also called outside the frame tick.
    void StepColorChange();
    void Absorb(PlayerController& player);
    void DestroyEnemy();
    void SetGreen();
    // changeColorDuration, with 0 for a negative or NaN value.
    float ChangeSeconds() const;

    platform::TweenEngine* tweens_ = nullptr;
    GameEvents* events_ = nullptr;
};
