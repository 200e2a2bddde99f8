#pragma once

namespace platform {

class Canvas;
class Scene;
class UiRect;

// A rectangle on the screen, in screen pixels (top-left origin, y down).
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    // Half-open: the left and top edges are inside, the right and bottom edges are not.
    bool Contains(float screenX, float screenY) const {
        return screenX >= x && screenX < x + width && screenY >= y && screenY < y + height;
    }
    float CenterX() const { return x + width * 0.5f; }
    float CenterY() const { return y + height * 0.5f; }
};

// The size of the screen in pixels.
struct ScreenSize {
    float width = 0.0f;
    float height = 0.0f;
};

// Where UI elements land on a screen of a given size. Designers place a UiRect in the pixels of
// its canvas's reference screen; on a screen of another size the rect is scaled by its canvas's
// rule and keeps its scaled offset from its anchor on the screen (see UiRect and Canvas). On the
// reference screen itself every rect is exactly where its fields say, to the bit.
//
// A rect outside every canvas uses a default Canvas's rule (1080 x 1920, "fit"). A screen side
// that is not above zero (or NaN) counts as the reference's.
class UiLayout {
  public:
    // The reference screen of a default canvas (a portrait phone).
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    // The screen the scene's UI is shown on: the main camera's screenWidth x screenHeight, or
    // the default reference screen when the scene has no main camera.
    static ScreenSize ScreenOf(const Scene& scene);

    // The rect of `rect` on a screen of screenWidth x screenHeight pixels, by the rule of the
    // rect's nearest canvas (Canvas::Of).
    static ScreenRect Place(const UiRect& rect, float screenWidth, float screenHeight);
    // The same under a given canvas (null: a default canvas), for walks that already know it.
    static ScreenRect Place(const UiRect& rect, const Canvas* canvas, float screenWidth,
                            float screenHeight);
    // The same on the scene's screen (ScreenOf).
    static ScreenRect Place(const UiRect& rect);

    // How much the element's canvas is scaled on that screen (font sizes follow it).
    static float Scale(const UiRect& rect, float screenWidth, float screenHeight);
    // The scale of a canvas (null: a default canvas) on that screen.
    static float Scale(const Canvas* canvas, float screenWidth, float screenHeight);
};

}  // namespace platform
