#pragma once

#include <string_view>

#include "platform/math/Color.h"
#include "platform/render/TextBatch.h"
#include "platform/ui/UiLayout.h"

namespace platform::render {
class QuadBatch;
}

namespace platform {

// Rectangles and text queued in screen pixels (top-left origin, y down) for one frame, drawn
// above the scene and its UI by SceneRenderer::FlushImmediate, in the order they were queued.
// For what is not in the scene: the full-screen ad card, a "Paused" line.
class Immediate2D {
  public:
    Immediate2D(render::TextBatch& text, render::QuadBatch& batch) : text_(text), batch_(batch) {}

    void FillRect(const ScreenRect& rect, const Color& color) {
        text_.FillRect(batch_, rect.x, rect.y, rect.width, rect.height, color);
    }
    // `pixelHeight` tall lines at (x, y): aligned across by `align`, centred down the screen on
    // y. Nothing is drawn when the renderer has no font.
    void Text(std::string_view utf8, float x, float y, float pixelHeight, const Color& color,
              render::TextAlign align = render::TextAlign::kCenter) {
        text_.AddText(batch_, utf8, x, y, pixelHeight, color, align);
    }
    float MeasureText(std::string_view utf8, float pixelHeight) const {
        return text_.MeasureWidth(utf8, pixelHeight);
    }

  private:
    render::TextBatch& text_;
    render::QuadBatch& batch_;
};

}  // namespace platform
