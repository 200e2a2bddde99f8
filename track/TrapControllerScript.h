#pragma once

#include <cstdint>

#include "platform/assets/FieldSchema.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class GameEvents;

// A static obstacle: the player's first contact costs it `health` (which may end the run).
class TrapControllerScript : public platform::Component {
  public:
    // Designer fields.
    platform::ObjectRef model;         // the visible trap
    std::int32_t health = 0;           // health a contact costs the player
    std::int32_t disabledRadius = 48;  // world units

    // State.
    bool isTriggered = false;

    template <class D>
    static void Describe(D& d) {
        using platform::FieldUse;
        d.Field("model", &TrapControllerScript::model, FieldUse::Required);
        d.Field("health", &TrapControllerScript::health);
        d.Field("disabledRadius", &TrapControllerScript::disabledRadius);
    }

    void Created() override;
    void FirstFrame() override;
    void TriggerEnter(platform::Collider& other) override;

  private:
    // Within disabledRadius of the player: the model is shown (once per approach; nothing
    // hides it again).
    static void PlayerDistanceChanged(platform::Component& self, bool within);

    GameEvents* events_ = nullptr;
};
