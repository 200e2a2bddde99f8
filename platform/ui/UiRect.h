#pragma once

#include "platform/assets/FieldSchema.h"
#include "platform/scene/Component.h"

namespace platform {

// The screen rectangle of a UI element, laid out in the pixels of its canvas's reference screen
// (Canvas::referenceWidth x referenceHeight) with the origin at the top-left corner and y growing
// downwards (the convention shared by fingers and Camera). The rect is absolute: it does not
// follow the object's Transform or its parent's rect.
//
// On a screen of another size the rect is scaled with its canvas (Canvas::Scale) and keeps its
// scaled offset from its anchor: the point (anchorX, anchorY) of the screen, as a share of its
// width and height (0, 0 the top-left corner, 0.5, 0.5 the centre, 1, 1 the bottom-right). With
// stretchWidth on, the rect's left and right edges instead keep their scaled distances from the
// screen's left and right edges, so it grows with the screen (stretchHeight the same for top
// and bottom). On the reference screen every rect is exactly where x, y, width, height say.
// UiLayout::Place gives the rect on the actual screen; read placement only through it.
//
// An element is a hit target for fingers when its object is shown (Canvas::IsShown), its
// `raycastTarget` is on, and, when the object also has an Image, that Image is enabled and its
// own `raycastTarget` is on. UiSystem does the hit tests.
class UiRect : public Component {
  public:
    float x = 0.0f;         // reference pixels
    float y = 0.0f;         // reference pixels
    float width = 100.0f;   // reference pixels; zero or negative makes an empty rect
    float height = 100.0f;  // reference pixels
    float anchorX = 0.0f;   // [0, 1]; values outside are used clamped, NaN as 0
    float anchorY = 0.0f;   // [0, 1]
    bool stretchWidth = false;
    bool stretchHeight = false;
    bool raycastTarget = true;

    template <class D>
    static void Describe(D& d) {
        d.Field("x", &UiRect::x);
        d.Field("y", &UiRect::y);
        d.Field("width", &UiRect::width);
        d.Field("height", &UiRect::height);
        d.Field("anchorX", &UiRect::anchorX, FieldCheck::Range(0.0f, 1.0f));
        d.Field("anchorY", &UiRect::anchorY, FieldCheck::Range(0.0f, 1.0f));
        d.Field("stretchWidth", &UiRect::stretchWidth);
        d.Field("stretchHeight", &UiRect::stretchHeight);
        d.Field("raycastTarget", &UiRect::raycastTarget);
    }
};

}  // namespace platform
