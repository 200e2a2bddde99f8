#pragma once

#include "platform/scene/Component.h"

namespace platform {

// The screen rectangle of a UI element, in screen pixels with the origin at the top-left corner
// of the screen and y growing downwards (the convention shared by fingers and Camera). The rect
// is absolute: it does not follow the object's Transform or its parent's rect.
//
// An element is a hit target for fingers when its object is shown (Canvas::IsShown), its
// `raycastTarget` is on, and, when the object also has an Image, that Image is enabled and its
// own `raycastTarget` is on. UiSystem does the hit tests.
class UiRect : public Component {
  public:
    float x = 0.0f;
    float y = 0.0f;
    float width = 100.0f;   // pixels; zero or negative makes an empty rect
    float height = 100.0f;  // pixels
    bool raycastTarget = true;

    template <class D>
    static void Describe(D& d) {
        d.Field("x", &UiRect::x);
        d.Field("y", &UiRect::y);
        d.Field("width", &UiRect::width);
        d.Field("height", &UiRect::height);
        d.Field("raycastTarget", &UiRect::raycastTarget);
    }

    // Half-open: the left and top edges are inside, the right and bottom edges are not.
    bool Contains(float screenX, float screenY) const {
        return screenX >= x && screenX < x + width && screenY >= y && screenY < y + height;
    }
    float CenterX() const { return x + width * 0.5f; }
    float CenterY() const { return y + height * 0.5f; }
};

}  // namespace platform
