/*
 * Turns strings and solid rectangles into textured quads in a QuadBatch. The atlas lays out each
 * line's glyphs relative to its baseline, and AddText shifts them to the screen by alignment and
 * line number. Each drawing call selects the atlas texture itself, so callers may mix in quads
 * with other textures between calls.
 */
#include "platform/render/TextBatch.h"

#include <algorithm>

#include "platform/render/GlTexture.h"
#include "platform/render/QuadBatch.h"

namespace platform::render {
namespace {

// Visits empty lines too: "a\n" gives "a" and "", and an empty text gives one empty line. The
// count therefore equals the newlines plus one, as BlockHeight assumes.
template <class F>
void ForEachLine(std::string_view text, F&& visit) {
    std::size_t start = 0;
    int index = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        visit(index++, text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return;
        start = end + 1;
    }
}

}  // namespace

float TextBatch::BlockHeight(std::string_view utf8, float pixelHeight) {
    const auto lines = static_cast<float>(std::count(utf8.begin(), utf8.end(), '\n') + 1);
    // The last line adds no gap below it: three lines at height 10 take 10 + 2 * 12 = 34.
    return pixelHeight + (lines - 1.0f) * pixelHeight * kLineSpacing;
}

float TextBatch::MeasureWidth(std::string_view utf8, float pixelHeight) const {
    float width = 0.0f;
    ForEachLine(utf8, [&](int, std::string_view line) {
        width = std::max(width, atlas_.MeasureLine(line, pixelHeight));
    });
    return width;
}

void TextBatch::AddText(QuadBatch& batch, std::string_view utf8, float x, float y,
                        float pixelHeight, const Color& color, TextAlign align, bool centerY) {
    // Written as a negated comparison so that a NaN height is turned away along with zero and
    // negative ones.
    if (!atlas_.Loaded() || utf8.empty() || !(pixelHeight > 0.0f))
        return;
    batch.SetTexture(texture_, true);
    const float top = centerY ? y - BlockHeight(utf8, pixelHeight) * 0.5f : y;
    ForEachLine(utf8, [&](int index, std::string_view line) {
        glyphs_.clear();
        // The width is needed before any quad is placed, since centred and right-aligned lines
        // start to the left of x. Each line is aligned on its own.
        const float width = atlas_.LayoutLine(line, pixelHeight, glyphs_);
        float left = x;
        if (align == TextAlign::kCenter)
            left = x - width * 0.5f;
        else if (align == TextAlign::kRight)
            left = x - width;
        // Baselines advance by 1.2 heights: at height 10 and top 100, the third line's baseline is
        // 124 plus the ascent.
        const float baseline = top + static_cast<float>(index) * pixelHeight * kLineSpacing +
                               atlas_.Ascent(pixelHeight);
        for (const GlyphQuad& g : glyphs_) {
            batch.AddQuad(left + g.x0, baseline + g.y0, left + g.x1, baseline + g.y1, g.u0, g.v0,
                          g.u1, g.v1, color);
        }
    });
}

void TextBatch::SelectAtlas(QuadBatch& batch) const {
    batch.SetTexture(texture_, true);
}

void TextBatch::FillRect(QuadBatch& batch, float x, float y, float width, float height,
                         const Color& color) {
    if (!(width > 0.0f) || !(height > 0.0f))
        return;
    batch.SetTexture(texture_, true);
    // All four corners share one texture coordinate, so the whole rectangle samples the same
    // covered spot and shows its plain colour.
    const float u = atlas_.SolidU();
    const float v = atlas_.SolidV();
    batch.AddQuad(x, y, x + width, y + height, u, v, u, v, color);
}

}  // namespace platform::render
