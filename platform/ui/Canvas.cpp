/*
 * Resolves the canvas governing a UI element by a parent lookup, and combines its flag with the
 * object's active state.
 */
#include "platform/ui/Canvas.h"

#include "platform/scene/GameObject.h"

namespace platform {

Canvas* Canvas::Of(const GameObject& element) {
    return element.GetComponentInParent<Canvas>();
}

bool Canvas::IsShown(const GameObject& element) {
    if (!element.ActiveInHierarchy())
        return false;
    const Canvas* canvas = Of(element);
    return canvas == nullptr || canvas->enabled;
}

}  // namespace platform
