#pragma once

#include <functional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {

// A designer-made link from a UI element to a button handler of a component, filled by the
// asset loader (which checks that the handler exists on the target's type).
struct HandlerBinding {
    Ref<Component> target;
    std::string handler;  // the handler's registered name, e.g. "ReloadBtnClick"
    std::function<void(Component&)> call;

    bool IsBound() const { return static_cast<bool>(call); }
    // Runs the handler when its target still exists; returns whether it ran.
    bool Invoke() const {
        Component* component = target.Get();
        if (component == nullptr || !call)
            return false;
        call(*component);
        return true;
    }
};

}  // namespace platform
