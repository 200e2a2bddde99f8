#pragma once

namespace platform {

class UiRect;

// A rectangle on the screen, in screen pixels (top-left origin, y down).
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool Contains(float screenX, float screenY) const {
        return screenX >= x && screenX < x + width && screenY >= y && screenY < y + height;
    }
};

// Where UI elements land on a screen of a given size. Designers place a UiRect in the pixels of
// its canvas's reference screen; on a screen of another size the rect keeps its place relative
// to the screen edge it is anchored to, and is scaled with the canvas. On the reference screen
// itself every rect is exactly where its fields say.
class UiLayout {
  public:
    // The reference screen the game's canvases are laid out for (a portrait phone).
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    // The rect of `rect` on a screen of screenWidth x screenHeight pixels.
    static ScreenRect Place(const UiRect& rect, float screenWidth, float screenHeight);
    // How much the element's canvas is scaled on that screen (font sizes follow it).
    static float Scale(const UiRect& rect, float screenWidth, float screenHeight);
};

}  // namespace platform
