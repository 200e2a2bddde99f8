#pragma once

#include <cstdint>
#include <vector>

#include "platform/assets/FieldSchema.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class PhysicsWorld;
class RigidBody;
class Text;
}  // namespace platform
class GameEvents;

// A wall of loose bricks across the track, labelled "X" and its multiplier. A player with more
// health than the wall and nothing within 2 units ahead breaks it, paying the wall's health;
// any other player gets stuck at it and wins the run with multiplier - 1.
class WallControllerScript : public platform::Component {
  public:
    // Designer fields.
    std::int32_t health = 0;  // the player needs more than this to break the wall
    float multiplier = 0.0f;
    std::vector<platform::Ref<platform::RigidBody>> bricks;  // kinematic until the wall breaks
    platform::Ref<platform::Text> priceLbl;                  // "X" followed by multiplier
    std::int32_t disabledRadius = 48;                        // world units

    // State.
    bool isTriggered = false;

    template <class D>
    static void Describe(D& d) {
        using platform::FieldUse;
        d.Field("health", &WallControllerScript::health);
        d.Field("multiplier", &WallControllerScript::multiplier);
        d.Field("bricks", &WallControllerScript::bricks, FieldUse::NonEmpty);
        d.Field("priceLbl", &WallControllerScript::priceLbl, FieldUse::Required);
        d.Field("disabledRadius", &WallControllerScript::disabledRadius);
    }

    void Created() override;
    void FirstFrame() override;
    void TriggerEnter(platform::Collider& other) override;

  private:
    // Beyond disabledRadius of the player (a distance equal to it counts as within) the price
    // label is off; within it the bricks are shown and, until the wall is hit, the label too.
    // Told on the first frame and on each crossing.
    static void PlayerDistanceChanged(platform::Component& self, bool within);
    platform::PhysicsWorld* physics_ = nullptr;
    GameEvents* events_ = nullptr;
};
