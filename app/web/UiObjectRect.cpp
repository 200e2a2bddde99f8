/*
 * Finds a UI object by name or path and asks the layout code for its rectangle on a screen of the
 * given size. An object that is missing, inactive or without a usable rectangle or canvas gives no
 * result.
 */
#include "app/web/UiObjectRect.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"

namespace {

// Depth first, the object itself before its children, and null when the subtree has no match.
const platform::GameObject* FindByName(const platform::Transform& transform,
                                       std::string_view name) {
    if (transform.Owner().Name() == name)
        return &transform.Owner();
    for (const platform::Transform* child : transform.Children()) {
        if (const platform::GameObject* found = FindByName(*child, name))
            return found;
    }
    return nullptr;
}

}  // namespace

std::optional<platform::ScreenRect> UiObjectRect(const platform::Scene& scene,
                                                 std::string_view name, float width, float height) {
    const platform::GameObject* object = nullptr;
    if (name.find('/') != std::string_view::npos) {
        object = scene.FindByPath(name);
    } else {
        for (const platform::Transform* root : scene.Roots()) {
            // The search ignores the active state, so an inactive first match gives nothing even
            // when a later object of that name is active.
            if ((object = FindByName(*root, name)) != nullptr)
                break;
        }
    }
    if (object == nullptr || !object->ActiveInHierarchy())
        return std::nullopt;
    const auto* rect = object->GetComponent<platform::UiRect>();
    const platform::Canvas* canvas = platform::Canvas::Of(*object);
    // An object under no canvas is accepted, and Place then receives a null canvas.
    if (rect == nullptr || (canvas != nullptr && !canvas->enabled))
        return std::nullopt;
    return platform::UiLayout::Place(*rect, canvas, width, height);
}
