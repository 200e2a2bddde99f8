/*
 * Fills a component registry with the engine's UI, input and physics component types, pairing each
 * type with a text name.
 */
#include "platform/assets/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/input/Joystick.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/MeshRenderer.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace platform {

// The Engine calls this on its new registry before handing that registry to the asset loader. The
// names are separate string literals, so renaming a class does not change its registered name, and
// changing a literal breaks whatever looks the type up by the old one. A new engine component
// needs its own line here.
void RegisterPlatformComponents(ComponentRegistry& registry) {
    registry.Register<Canvas>("Canvas");
    registry.Register<UiRect>("UiRect");
    registry.Register<Image>("Image");
    registry.Register<Button>("Button");
    registry.Register<Text>("Text");
    registry.Register<Animator>("Animator");
    registry.Register<ParticleSystem>("ParticleSystem");
    registry.Register<MeshRenderer>("MeshRenderer");
    registry.Register<Camera>("Camera");
    registry.Register<Joystick>("Joystick");
    registry.Register<RigidBody>("RigidBody");
    registry.Register<BoxCollider>("BoxCollider");
    registry.Register<SphereCollider>("SphereCollider");
    registry.Register<CapsuleCollider>("CapsuleCollider");
}

}  // namespace platform
