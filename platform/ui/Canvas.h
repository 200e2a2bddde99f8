#pragma once

#include <string>

#include "platform/assets/FieldSchema.h"
#include "platform/scene/Component.h"

namespace platform {

class GameObject;

// The root of a group of screen-space UI elements (UiRect, Image, Button, Text below it).
// Switching `enabled` off hides every element whose nearest Canvas is this one: it is neither
// drawn, nor hit by fingers, nor clickable. A Canvas nested under another one is governed by its
// own `enabled` flag only.
class Canvas : public Component {
  public:
    bool enabled = true;
    // Canvases with a higher order are drawn above, and hit before, those with a lower one;
    // equal orders fall back to tree order (later is above).
    int sortingOrder = 0;
    // The screen the elements below are laid out for, in pixels (see UiRect), and how they are
    // scaled on a screen of another size: "fit" by the smaller of the screen's width and height
    // ratios to the reference, so the whole reference layout fits; "width" or "height" by that
    // ratio alone. A nested canvas uses its own rule.
    float referenceWidth = 1080.0f;
    float referenceHeight = 1920.0f;
    std::string screenMatch = "fit";

    template <class D>
    static void Describe(D& d) {
        d.Field("enabled", &Canvas::enabled);
        d.Field("sortingOrder", &Canvas::sortingOrder);
        d.Field("referenceWidth", &Canvas::referenceWidth, FieldCheck::Positive());
        d.Field("referenceHeight", &Canvas::referenceHeight, FieldCheck::Positive());
        d.Field("screenMatch", &Canvas::screenMatch, FieldCheck::OneOf({"fit", "width", "height"}));
    }

    // The canvas on the element's object, else on its nearest ancestor; null when there is none.
    static Canvas* Of(const GameObject& element);
    // True when the element is active in the hierarchy and its canvas, if it has one, is
    // enabled. An element outside every canvas has nothing to hide it and counts as shown.
    static bool IsShown(const GameObject& element);
};

}  // namespace platform
