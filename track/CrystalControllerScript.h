#pragma once

#include <cstdint>

#include "platform/assets/FieldSchema.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class ParticleSystem;
class TweenEngine;
}  // namespace platform
class GameEvents;

// A collectible on the track. The first touch of the player or of its magnet collider counts it
// (CrystalsCount and the top bar), leaves its burst in the level and flies the model into the
// player; the crystal is destroyed 1.0 s later.
class CrystalControllerScript : public platform::Component {
  public:
    // Designer fields.
    platform::Ref<platform::ParticleSystem> pickEffectParticles;  // burst left where it was picked
    platform::ObjectRef model;                                    // the visible crystal
    platform::ObjectRef magicDust;     // an effect object, switched off for good when far at start
    std::int32_t disabledRadius = 48;  // world units

    // State.
    bool isTriggered = false;

    template <class D>
    static void Describe(D& d) {
        using platform::FieldUse;
        d.Field("pickEffectParticles", &CrystalControllerScript::pickEffectParticles,
                FieldUse::Required);
        d.Field("model", &CrystalControllerScript::model, FieldUse::Required);
        d.Field("magicDust", &CrystalControllerScript::magicDust, FieldUse::Required);
        d.Field("disabledRadius", &CrystalControllerScript::disabledRadius);
    }

    void Created() override;
    void FirstFrame() override;
    void TriggerEnter(platform::Collider& other) override;

  private:
    // Within disabledRadius of the player: the model is shown (once per approach; nothing
    // hides it again).
    static void PlayerDistanceChanged(platform::Component& self, bool within);
    void DestroyCrystal();

    platform::TweenEngine* tweens_ = nullptr;
    GameEvents* events_ = nullptr;
};
