#pragma once

#include <cstdint>

#include "platform/scene/Component.h"

class GameEvents;

// A finish zone carrying a multiplier number; knows whether the player is inside it.
class WinMultiplierControllerScript : public platform::Component {
  public:
    std::int32_t multiplier = 0;

    template <class D>
    static void Describe(D& d) {
        d.Field("multiplier", &WinMultiplierControllerScript::multiplier);
    }

    // True while a "Player"-tagged collider is inside the zone.
    bool IsUserTrigger() const { return isUserTrigger_; }

    void Created() override;
    void TriggerEnter(platform::Collider& other) override;
    void TriggerExit(platform::Collider& other) override;

  private:
    bool isUserTrigger_ = false;
    bool reported_ = false;  // the first entry went to the watcher
    GameEvents* events_ = nullptr;
};
