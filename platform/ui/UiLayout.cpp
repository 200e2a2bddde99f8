/*
 * Converts rects from their canvas's reference pixels to screen pixels. The shorter Place
 * overloads look up the screen or the canvas and end in the one that takes both. That one replaces
 * unusable sides, takes a single scale for both axes, and hands PlaceAxis the slack each axis has
 * left over.
 */
#include "platform/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"

namespace platform {
namespace {

// NaN needs its own test: every comparison with it is false, so clamp would pass it through.
float ShareOf(float anchor) {
    return std::isnan(anchor) ? 0.0f : std::clamp(anchor, 0.0f, 1.0f);
}

// NaN fails the comparison and infinity fails isfinite, so with the positive fallbacks used here
// the result can be divided by.
float ReferenceSide(float side, float fallback) {
    return side > 0.0f && std::isfinite(side) ? side : fallback;
}

// Falling back to the reference makes the ratio on this axis exactly 1.
float ScreenSide(float side, float reference) {
    return side > 0.0f && std::isfinite(side) ? side : reference;
}

// One axis of a placement. `slack` is what the screen has beyond the scaled reference on this
// axis; an anchor at share a moves the element by a * slack. Written as start * scale + share *
// slack (not as an offset from the anchor point) so that on the reference screen, where the
// scale is 1 and the slack 0, the result is the field's value to the bit.
struct Span {
    float start;
    float length;
};

Span PlaceAxis(float start, float length, float anchor, bool stretch, float scale, float slack) {
    // The anchor is ignored here. With start 100, length 880, scale 1 and slack 200 on a 1080
    // reference, the length becomes 1080 and the right margin on the 1280 screen is still 100.
    if (stretch)
        return {start * scale, length * scale + slack};
    // With start 490, length 100, anchor 0.5, scale 1 and slack 200, the start becomes 590: the
    // centre moves from 540 of 1080 to 640 of 1280.
    return {start * scale + ShareOf(anchor) * slack, length * scale};
}

}  // namespace

ScreenSize UiLayout::ScreenOf(const Scene& scene) {
    const Camera* camera = Camera::Main(scene);
    if (camera == nullptr)
        return {kReferenceWidth, kReferenceHeight};
    return {static_cast<float>(std::max(camera->screenWidth, 1)),
            static_cast<float>(std::max(camera->screenHeight, 1))};
}

float UiLayout::Scale(const Canvas* canvas, float screenWidth, float screenHeight) {
    const float referenceWidth = canvas == nullptr
                                     ? kReferenceWidth
                                     : ReferenceSide(canvas->referenceWidth, kReferenceWidth);
    const float referenceHeight = canvas == nullptr
                                      ? kReferenceHeight
                                      : ReferenceSide(canvas->referenceHeight, kReferenceHeight);
    const float byWidth = ScreenSide(screenWidth, referenceWidth) / referenceWidth;
    const float byHeight = ScreenSide(screenHeight, referenceHeight) / referenceHeight;
    if (canvas != nullptr && canvas->screenMatch == "width")
        return byWidth;
    if (canvas != nullptr && canvas->screenMatch == "height")
        return byHeight;
    // Any screenMatch other than "width" or "height" ends here as "fit". A 1080 x 2400 screen on
    // the default reference gives min(1, 1.25) = 1, leaving 480 pixels of vertical slack.
    return std::min(byWidth, byHeight);
}

float UiLayout::Scale(const UiRect& rect, float screenWidth, float screenHeight) {
    return Scale(Canvas::Of(rect.Object()), screenWidth, screenHeight);
}

ScreenRect UiLayout::Place(const UiRect& rect, const Canvas* canvas, float screenWidth,
                           float screenHeight) {
    const float referenceWidth = canvas == nullptr
                                     ? kReferenceWidth
                                     : ReferenceSide(canvas->referenceWidth, kReferenceWidth);
    const float referenceHeight = canvas == nullptr
                                      ? kReferenceHeight
                                      : ReferenceSide(canvas->referenceHeight, kReferenceHeight);
    const float width = ScreenSide(screenWidth, referenceWidth);
    const float height = ScreenSide(screenHeight, referenceHeight);
    const float scale = Scale(canvas, width, height);
    // Slack can be negative under "width" or "height": matching by width on a 1080 x 1600 screen
    // gives scale 1 and vertical slack -320, so a rect with anchorY 1 moves up by 320.
    const Span across = PlaceAxis(rect.x, rect.width, rect.anchorX, rect.stretchWidth, scale,
                                  width - referenceWidth * scale);
    const Span down = PlaceAxis(rect.y, rect.height, rect.anchorY, rect.stretchHeight, scale,
                                height - referenceHeight * scale);
    return ScreenRect{across.start, down.start, across.length, down.length};
}

ScreenRect UiLayout::Place(const UiRect& rect, float screenWidth, float screenHeight) {
    return Place(rect, Canvas::Of(rect.Object()), screenWidth, screenHeight);
}

ScreenRect UiLayout::Place(const UiRect& rect) {
    const ScreenSize screen = ScreenOf(rect.GetScene());
    return Place(rect, screen.width, screen.height);
}

}  // namespace platform
