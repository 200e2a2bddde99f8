/*
 * Answers which UI element lies under a point and routes clicks to buttons. HitTest reads the
 * screen size once, then walks every root with one HitSearch that carries the best target so far.
 * ButtonAt builds on that result, while Click goes straight to an object or path and does no hit
 * test.
 */
#include "platform/ui/UiSystem.h"

#include <climits>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"

namespace platform {
namespace {

// Shared by the whole walk across all roots. INT_MIN lets the first target win whatever its
// canvas's order, negative ones included.
struct HitSearch {
    float x;
    float y;
    ScreenSize screen;
    GameObject* best = nullptr;
    int bestOrder = INT_MIN;
};

// Checks only the rect and the image; Search has already established that the object is active and
// its canvas enabled.
bool IsTarget(const GameObject& object, const Canvas* canvas, const HitSearch& search) {
    const UiRect* rect = object.GetComponent<UiRect>();
    if (rect == nullptr || !rect->raycastTarget ||
        !UiLayout::Place(*rect, canvas, search.screen.width, search.screen.height)
             .Contains(search.x, search.y)) {
        return false;
    }
    const Image* image = object.GetComponent<Image>();
    return image == nullptr || (image->enabled && image->raycastTarget);
}

// Depth first in tree order, carrying the nearest canvas down instead of looking it up for
// every object; inactive subtrees and disabled canvases are skipped whole.
void Search(GameObject& object, const Canvas* canvas, HitSearch& search) {
    if (!object.ActiveInHierarchy())
        return;
    // Replaces the inherited canvas before the enabled test, so a nested canvas is judged by its
    // own flag and order.
    if (const Canvas* own = object.GetComponent<Canvas>())
        canvas = own;
    if (canvas != nullptr && !canvas->enabled) {
        // A nested enabled canvas below still shows its own elements.
        for (Transform* child : object.GetTransform().Children()) {
            Search(child->Owner(), canvas, search);
        }
        return;
    }
    const int order = canvas == nullptr ? 0 : canvas->sortingOrder;
    // Accepting equal orders lets later objects, children included, cover earlier ones: with
    // orders 0, 5, 5, 0 the third target wins. Testing the order first also spares the layout work
    // for objects that cannot win.
    if (order >= search.bestOrder && IsTarget(object, canvas, search)) {
        search.best = &object;
        search.bestOrder = order;
    }
    for (Transform* child : object.GetTransform().Children()) {
        Search(child->Owner(), canvas, search);
    }
}

}  // namespace

UiSystem::UiSystem(Scene& scene) : scene_(&scene) {
    scene.Services().Provide(this);
}

GameObject* UiSystem::HitTest(const Scene& scene, float screenX, float screenY) {
    HitSearch search{screenX, screenY, UiLayout::ScreenOf(scene)};
    for (Transform* root : scene.Roots())
        Search(root->Owner(), nullptr, search);
    return search.best;
}

Button* UiSystem::ButtonAt(const Scene& scene, float screenX, float screenY) {
    GameObject* target = HitTest(scene, screenX, screenY);
    return target == nullptr ? nullptr : target->GetComponentInParent<Button>();
}

// Looks at component flags only; an inactive object or a disabled canvas does not make this false.
bool UiSystem::IsDrawn(const GameObject& element) {
    const Image* image = element.GetComponent<Image>();
    if (image != nullptr && image->enabled)
        return true;
    const Text* text = element.GetComponent<Text>();
    return text != nullptr && text->enabled;
}

ClickResult UiSystem::Click(GameObject& buttonObject) {
    Button* button = buttonObject.GetComponent<Button>();
    if (button == nullptr)
        return {ClickStatus::kNoButton};
    return button->Click();
}

ClickResult UiSystem::Click(const Scene& scene, std::string_view path) {
    GameObject* object = scene.FindByPath(path);
    if (object == nullptr)
        return {ClickStatus::kNotFound};
    return Click(*object);
}

}  // namespace platform
