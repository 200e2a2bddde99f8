#include "platform/scene/Component.h"

#include "platform/scene/GameObject.h"

namespace platform {

Scene& Component::GetScene() const { return object_->GetScene(); }
bool Component::IsBeingDestroyed() const { return object_->IsBeingDestroyed(); }

void Component::Tick(float) { flags_ &= static_cast<std::uint8_t>(~kTickBit); }
void Component::PhysicsStep(float) { flags_ &= static_cast<std::uint8_t>(~kPhysicsBit); }
void Component::LateTick(float) { flags_ &= static_cast<std::uint8_t>(~kLateBit); }

}  // namespace platform
