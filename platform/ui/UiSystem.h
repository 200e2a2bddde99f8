#pragma once

#include <string_view>

#include "platform/ui/ClickResult.h"

namespace platform {

class Button;
class GameObject;
class Scene;

// Finds UI elements under a screen point and clicks buttons. Screen points are pixels from the
// top-left corner, y down (see UiRect).
//
// The hit-test rule: a hit target is an object with a UiRect that is shown (active in the
// hierarchy, nearest Canvas enabled or none), whose rect's raycastTarget is on and whose
// placement on the scene's screen (UiLayout::Place on UiLayout::ScreenOf) contains the
// point, and whose Image, if it has one, is enabled and a raycastTarget. The topmost target is
// the one under the canvas of the highest sortingOrder, and among equals the last in tree
// order. Hit tests walk the active part of the tree: they are meant for finger-down moments, not
// for every object every frame.
//
// The static functions need no UiSystem; an instance only binds them to a scene and provides
// itself to scene.Services() so that components can reach it.
class UiSystem {
  public:
    explicit UiSystem(Scene& scene);
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The topmost hit target under the point, or null.
    static GameObject* HitTest(const Scene& scene, float screenX, float screenY);
    // The button a tap at the point would press: the topmost hit target's own Button, else its
    // nearest ancestor's. Null when the topmost target belongs to no button (it blocks the tap).
    static Button* ButtonAt(const Scene& scene, float screenX, float screenY);
    // Whether the element shows something on the screen: an enabled Image or an enabled Text of
    // its own. A hit target that shows nothing is an invisible touch area.
    static bool IsDrawn(const GameObject& element);
    // Button::Click on the object's Button; kNoButton when it has none.
    static ClickResult Click(GameObject& buttonObject);
    // The same for the object at a path such as "Canvas/Popup/ReloadBtn"; kNotFound when there
    // is no such object.
    static ClickResult Click(const Scene& scene, std::string_view path);

    GameObject* HitTest(float screenX, float screenY) const {
        return HitTest(*scene_, screenX, screenY);
    }
    bool IsOverUi(float screenX, float screenY) const {
        return HitTest(screenX, screenY) != nullptr;
    }
    Button* ButtonAt(float screenX, float screenY) const {
        return ButtonAt(*scene_, screenX, screenY);
    }
    ClickResult Click(std::string_view path) const { return Click(*scene_, path); }

    Scene& GetScene() const { return *scene_; }

  private:
    Scene* scene_;
};

}  // namespace platform
