#include "platform/scene/Component.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {

bool Component::IsBeingDestroyed() const {
    return Object().IsBeingDestroyed();
}

// A hook the class does not override: it is skipped from now on, and leaves the hook order at
// its next rebuild.
void Component::DropHook(std::uint8_t bit) {
    flags_ &= static_cast<std::uint8_t>(~bit);
    GetScene().RefreshRunnable(*this);
}

void Component::SetTickEnabled(bool enabled) {
    if (enabled == TickEnabled())
        return;
    if (enabled) {
        flags_ &= static_cast<std::uint8_t>(~kTickOffBit);
    } else {
        flags_ |= kTickOffBit;
    }
    if (transform_ != nullptr)
        GetScene().RefreshRunnable(*this);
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
