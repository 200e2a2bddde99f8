#pragma once

#include <optional>
#include <string_view>

#include "platform/ui/UiLayout.h"

namespace platform {
class Scene;
}

// Where the renderer draws a scene's UI object on a screen of width x height pixels: the first
// object of that name in tree order (a name with a '/' is a path from a scene root, as
// Scene::FindByPath reads it), if it is active in the scene, has a UiRect and its nearest
// canvas (if any) is enabled; nothing otherwise.
std::optional<platform::ScreenRect> UiObjectRect(const platform::Scene& scene,
                                                 std::string_view name, float width, float height);
