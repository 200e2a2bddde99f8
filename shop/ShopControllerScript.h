#pragma once

#include "platform/scene/Manager.h"

// The hat shop's place in the scene. Opening it (buying and picking hats) comes with the shop
// popup; until then the menu's shop button opens nothing.
class ShopControllerScript : public platform::Manager<ShopControllerScript> {
  public:
    template <class D>
    static void Describe(D&) {}

    void Created() override { RegisterInstance(); }
    void ShowStore() {}
};
