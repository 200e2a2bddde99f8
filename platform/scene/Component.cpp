#include "platform/scene/Component.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {

Scene& Component::GetScene() const {
    return object_->GetScene();
}
bool Component::IsBeingDestroyed() const {
    return object_->IsBeingDestroyed();
}

// A hook the class does not override: leave the hook's list from the next pass on.
void Component::DropHook(std::uint8_t bit) {
    flags_ &= static_cast<std::uint8_t>(~bit);
    object_->GetScene().MarkStructureChanged();
}

void Component::Tick(float) {
    DropHook(kTickBit);
}
void Component::PhysicsStep(float) {
    DropHook(kPhysicsBit);
}
void Component::LateTick(float) {
    DropHook(kLateBit);
}

}  // namespace platform
