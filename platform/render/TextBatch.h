#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/Color.h"
#include "platform/render/FontAtlas.h"

namespace platform::render {

class GlTexture;
class QuadBatch;

enum class TextAlign { kLeft, kCenter, kRight };

// Text and solid rectangles into a QuadBatch, from one font atlas and its texture (solid
// rectangles sample the atlas's covered block, so they share text's draw calls).
class TextBatch {
  public:
    TextBatch(const FontAtlas& atlas, const GlTexture& atlasTexture)
        : atlas_(atlas), texture_(atlasTexture) {}

    // Lines split at '\n', each `pixelHeight` tall with a fifth of it between lines. The block
    // is placed at (x, y) by `align` across and centred on y down the screen (`centerY`), or
    // with its top at y.
    void AddText(QuadBatch& batch, std::string_view utf8, float x, float y, float pixelHeight,
                 const Color& color, TextAlign align, bool centerY = true);
    void FillRect(QuadBatch& batch, float x, float y, float width, float height,
                  const Color& color);

    // Makes the batch sample the atlas, whose SolidTexel is fully covered: triangles of any
    // shape added with that texture coordinate are filled with their colour.
    void SelectAtlas(QuadBatch& batch) const;
    std::pair<float, float> SolidTexel() const { return {atlas_.SolidU(), atlas_.SolidV()}; }

    // Width and height of the block AddText would draw.
    float MeasureWidth(std::string_view utf8, float pixelHeight) const;
    static float BlockHeight(std::string_view utf8, float pixelHeight);

    static constexpr float kLineSpacing = 1.2f;  // line advance over the pixel height

  private:
    const FontAtlas& atlas_;
    const GlTexture& texture_;
    std::vector<GlyphQuad> glyphs_;  // reused between calls
};

}  // namespace platform::render
