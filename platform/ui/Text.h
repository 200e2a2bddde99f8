#pragma once

#include <string>

#include "platform/math/Color.h"
#include "platform/scene/Component.h"

namespace platform {

// A line of text. Under a Canvas it is a UI text placed in the UiRect of its object (centred);
// outside every canvas it is a world label drawn at its object's world position, facing the
// camera.
class Text : public Component {
  public:
    std::string text;
    float fontSize = 36.0f;  // pixels
    Color color = Color::White();
    bool enabled = true;

    template <class D>
    static void Describe(D& d) {
        d.Field("text", &Text::text);
        d.Field("fontSize", &Text::fontSize);
        d.Field("color", &Text::color);
        d.Field("enabled", &Text::enabled);
    }
};

}  // namespace platform
