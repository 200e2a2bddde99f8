#include "platform/ui/Button.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"

namespace platform {

ClickResult Button::Click() {
    if (!Canvas::IsShown(Object()))
        return {ClickStatus::kHidden};
    if (!interactable)
        return {ClickStatus::kDisabled};
    if (!onClick.IsBound() || onClick.target.Get() == nullptr)
        return {ClickStatus::kNoHandler};
    // Counted first so that nothing here runs after the handler, which may do anything to the
    // scene (destroys are deferred, so this component itself stays valid until the frame ends).
    ++clickCount_;
    onClick.Invoke();
    return {ClickStatus::kClicked};
}

}  // namespace platform
