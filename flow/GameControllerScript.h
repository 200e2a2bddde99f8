#pragma once

#include <vector>

#include "platform/scene/Manager.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Ref.h"

namespace platform {
class Canvas;
}
class ShopControllerScript;
class LevelPopupsControllerScript;

// The bootstrap manager: configures the process-wide services on creation, shows the main
// menu with the coin balance on the first frame, and owns the references the rest of the game
// reaches through it. Puts the chosen hat on the player.
class GameControllerScript : public platform::Manager<GameControllerScript> {
  public:
    // Canvas of the on-screen joystick; off while a popup or the shop is open.
    platform::Ref<platform::Canvas> joystickCanvas;
    // Scale added per health point: characters size themselves as 1 + scalePerOne × health.
    float scalePerOne = 0.05f;
    // Kept in the scene; no logic reads it.
    platform::ObjectRef gui;
    platform::Ref<ShopControllerScript> shop;
    platform::ObjectRef mainMenu;
    platform::Ref<LevelPopupsControllerScript> levelPopups;
    // Hat assets indexed by shop item index (0 to 8); an empty entry means no hat.
    std::vector<platform::PrefabPtr> itemsPrefabs;

    template <class D>
    static void Describe(D& d) {
        d.Field("joystickCanvas", &GameControllerScript::joystickCanvas);
        d.Field("scalePerOne", &GameControllerScript::scalePerOne);
        d.Field("gui", &GameControllerScript::gui);
        d.Field("shop", &GameControllerScript::shop);
        d.Field("mainMenu", &GameControllerScript::mainMenu);
        d.Field("levelPopups", &GameControllerScript::levelPopups);
        d.Field("itemsPrefabs", &GameControllerScript::itemsPrefabs);
        d.Handler("ShowStore", &GameControllerScript::ShowStore);
    }

    // Registers (a duplicate destroys its own object and still does the rest), caps the frame
    // rate at 60, initialises analytics and the tween engine, starts the tween warm-up on its
    // own object (local move to (0, 0, -1) joined with a scale to 0, both 0.5 s, then 0.5 s,
    // then MoveToBack; the first level refresh kills it) and plays a selection haptic.
    void Created() override;
    // Shows mainMenu, writes the coin balance into the top bar's crystalsTxt, hides its
    // timerContainer and calls ShowHat.
    void FirstFrame() override;

    // Replaces the worn hat with the one stored as chosen. A chosen index outside
    // itemsPrefabs, or an empty entry, wears no hat.
    void ShowHat();
    // Button handler: opens the shop.
    void ShowStore();

  private:
    // End callback of the start-up tween warm-up: world position (0, 0, -1).
    void MoveToBack();
};
