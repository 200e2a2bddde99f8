#pragma once

#include "platform/scene/Component.h"

namespace platform {
class Haptics;
}
class GameEvents;

// A single-use pickup: the player's first touch plays a selection haptic, flips the health sign
// of every enemy the current level lists (absorbed and destroyed ones stay as they are) and
// destroys the booster.
class ReverseBoosterControllerScript : public platform::Component {
  public:
    template <class D>
    static void Describe(D&) {}

    void Created() override;
    void TriggerEnter(platform::Collider& other) override;

  private:
    bool isTriggered = false;
    platform::Haptics* haptics_ = nullptr;
    GameEvents* events_ = nullptr;
};
