/*
 * Binds each game component class to the name under which the registry knows it. The single
 * function holds no state and only fills the registry it is given, so it has to run before assets
 * that name these types are read.
 */
#include "flow/RegisterGameComponents.h"

#include "ads/AdsScript.h"
#include "flow/GameControllerScript.h"
#include "flow/LevelControllerScript.h"
#include "flow/LevelDescriptionControllerScript.h"
#include "flow/LevelPopupsControllerScript.h"
#include "flow/TopBarController.h"
#include "platform/assets/ComponentRegistry.h"
// Registration describes every referenced component type, so these must be complete here.
#include "platform/input/Joystick.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/MeshRenderer.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"
#include "player/CameraFollow.h"
#include "player/CameraUpToHealth.h"
#include "player/PlayerController.h"
#include "shop/ShopControllerScript.h"
#include "track/CrystalControllerScript.h"
#include "track/DisableOnDistance.h"
#include "track/EnemyController.h"
#include "track/MagnetBoosterControllerScript.h"
#include "track/ReverseBoosterControllerScript.h"
#include "track/TrapControllerScript.h"
#include "track/TrapVerticalController.h"
#include "track/WallControllerScript.h"
#include "track/WinMultiplierControllerScript.h"

// The name is a separate string literal, so renaming a class does not change it; changing the
// literal breaks the asset files that still use the old name.
void RegisterGameComponents(platform::ComponentRegistry& registry) {
    registry.Register<GameControllerScript>("GameControllerScript");
    registry.Register<LevelControllerScript>("LevelControllerScript");
    // Level assets depend on this entry: LevelControllerScript accepts a prefab as a level only
    // when its root carries this component.
    registry.Register<LevelDescriptionControllerScript>("LevelDescriptionControllerScript");
    registry.Register<TopBarController>("TopBarController");
    // Its description also lists the handlers BuyBtnClick and ReloadBtnClick besides the fields,
    // so the popup's buttons depend on this entry too.
    registry.Register<LevelPopupsControllerScript>("LevelPopupsControllerScript");
    registry.Register<ShopControllerScript>("ShopControllerScript");
    registry.Register<PlayerController>("PlayerController");
    registry.Register<CameraFollow>("CameraFollow");
    registry.Register<CameraUpToHealth>("CameraUpToHealth");
    registry.Register<EnemyController>("EnemyController");
    registry.Register<CrystalControllerScript>("CrystalControllerScript");
    registry.Register<MagnetBoosterControllerScript>("MagnetBoosterControllerScript");
    registry.Register<ReverseBoosterControllerScript>("ReverseBoosterControllerScript");
    registry.Register<WallControllerScript>("WallControllerScript");
    registry.Register<WinMultiplierControllerScript>("WinMultiplierControllerScript");
    registry.Register<TrapControllerScript>("TrapControllerScript");
    registry.Register<TrapVerticalController>("TrapVerticalController");
    registry.Register<DisableOnDistance>("DisableOnDistance");
    // The popup looks for this component's instance and, when there is none, offers no rewarded ad
    // and closes without an interstitial.
    registry.Register<AdsScript>("AdsScript");
}
