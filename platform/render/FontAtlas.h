#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::render {

// One glyph placed for drawing: a screen rectangle (pixels, y down) and its part of the atlas
// (texture coordinates 0..1).
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// The printable Latin-1 letters and a few typographic signs (thin and narrow spaces, dashes,
// quotes, ellipsis, euro, minus) of one TrueType font, baked with stb_truetype into a
// one-channel coverage picture. CPU only: the renderer uploads Pixels() as a texture. A letter
// the atlas lacks draws as '?'.
class FontAtlas {
  public:
    static constexpr int kBakedPixelHeight = 64;  // glyphs are baked at this size and scaled

    // Reads and bakes the font file; an empty text, else what failed and where.
    std::string Load(const std::string& fontPath);
    bool Loaded() const { return !pixels_.empty(); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // The texture coordinate of a fully covered texel, for solid rectangles drawn from the
    // same texture as text.
    float SolidU() const { return solidU_; }
    float SolidV() const { return solidV_; }

    // Lays out one line of UTF-8 text `pixelHeight` tall (the font's ascent to descent) with
    // its baseline at y = 0 and its pen starting at x = 0; appends one quad per visible glyph.
    // Returns the advance width in pixels.
    float LayoutLine(std::string_view utf8, float pixelHeight, std::vector<GlyphQuad>& out) const;
    // The advance width of one line, as LayoutLine would give it.
    float MeasureLine(std::string_view utf8, float pixelHeight) const;
    // Distance from the baseline to the top of the tallest letters and to the bottom of the
    // lowest ones, at `pixelHeight`.
    float Ascent(float pixelHeight) const { return ascent_ * pixelHeight; }
    float Descent(float pixelHeight) const { return descent_ * pixelHeight; }

    // The DejaVu Sans file of this machine: the usual font folders of Linux distributions are
    // searched. Empty when none is found; `searched` then lists where it looked.
    static std::string FindDefaultFont(std::string* searched = nullptr);

    // Decodes the next code point of `text` at `offset` and moves past it; a malformed byte
    // reads as U+FFFD and moves one byte.
    static char32_t NextCodePoint(std::string_view text, std::size_t& offset);

  private:
    struct Glyph {
        float x0, y0, x1, y1;  // box relative to the pen at the baked size
        float u0, v0, u1, v1;
        float advance;  // at the baked size
    };
    const Glyph* Find(char32_t codePoint) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    float ascent_ = 0.8f;   // share of the pixel height
    float descent_ = 0.2f;  // share of the pixel height, positive
    float solidU_ = 0.0f;
    float solidV_ = 0.0f;
};

}  // namespace platform::render
