#pragma once

namespace platform {
class ComponentRegistry;
}

// Registers every game component type under its class name, the name asset files use:
// GameControllerScript, LevelControllerScript, LevelDescriptionControllerScript,
// TopBarController, LevelPopupsControllerScript, ShopControllerScript, PlayerController,
// CameraFollow, CameraUpToHealth.
void RegisterGameComponents(platform::ComponentRegistry& registry);
