/*
 * Bakes a TrueType font into a one-channel pixel atlas and turns UTF-8 lines into textured quads.
 * Load checks the file, packs three groups of code points at one pixel size, adds a solid block
 * below them and fills the glyph table. LayoutLine and MeasureLine then decode text with
 * NextCodePoint, look glyphs up with Find and scale the baked sizes to the requested height, so
 * Load must succeed before they give useful results. FindDefaultFont is independent of this state
 * and only supplies a path to load.
 */
#include "platform/render/FontAtlas.h"

#include <fmt/format.h>
#include <stb_truetype.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform::render {
namespace {

constexpr int kAtlasWidth = 1024;
// Height given to the packer; the finished texture is kSolidRows taller.
constexpr int kPackedHeight = 1024;
// Rows below the glyphs: a fully covered block for solid rectangles.
constexpr int kSolidRows = 4;
// Load fails for a font without this sign, because Find relies on it for code points that were not
// baked.
constexpr char32_t kReplacement = U'?';

// Signs outside the runs 32 to 126 and 160 to 255 that Load also bakes. Entry i belongs to
// extra[i] there. The elements are int because stb_truetype takes an int pointer.
constexpr std::array<int, 14> kExtraCodePoints = {
    0x2009, 0x202F, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2026, 0x20AC, 0x2212, 0x2022, 0x2190, 0x2192,
};

constexpr const char* kFontFile = "DejaVuSans.ttf";

// The caller must make sure that `at + bytes` lies within the data. The bytes 00 0A give 10.
std::uint32_t ReadBigEndian(const std::vector<unsigned char>& data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | data[at + i];
    return value;
}

// stb_truetype trusts its input and reads past the end of a short or garbled file, so the
// table directory is checked first: a known signature and every table inside the file.
bool LooksLikeTrueType(const std::vector<unsigned char>& data) {
    if (data.size() < 12)
        return false;
    const std::uint32_t signature = ReadBigEndian(data, 0, 4);
    if (signature != 0x00010000U && signature != 0x74727565U /* "true" */ &&
        signature != 0x4F54544FU /* "OTTO" */)
        return false;
    const std::uint32_t tables = ReadBigEndian(data, 4, 2);
    // The header takes 12 bytes and each table record 16, so 10 tables need at least 172 bytes.
    // The count has 16 bits, so the product cannot overflow.
    if (12 + tables * 16 > data.size())
        return false;
    for (std::uint32_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + i * 16;
        // Held in 64 bits so the sum cannot wrap: 0xFFFFFFF0 + 0x20 would come out as 0x10 in 32
        // bits and pass the test.
        const std::uint64_t offset = ReadBigEndian(data, record + 8, 4);
        const std::uint64_t length = ReadBigEndian(data, record + 12, 4);
        if (offset + length > data.size())
            return false;
    }
    return tables > 0;
}

}  // namespace

// Needs offset < text.size() and moves it on by at least one byte, which is what ends the callers'
// loops. E2 82 AC decodes as 0x2, then 0x82, then 0x20AC, and offset grows by 3.
char32_t FontAtlas::NextCodePoint(std::string_view text, std::size_t& offset) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    int length = 1;
    char32_t code = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = lead < 0xF0 ? 3 : 0;
        code = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0x80) {
        length = 0;
    }
    // A stray continuation byte, a lead byte of 0xF8 or above, or a sequence cut off by the end of
    // the text costs one byte and yields U+FFFD.
    if (length == 0 || offset + length > text.size()) {
        ++offset;
        return U'\uFFFD';
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[offset + i]);
        // Only the lead byte is skipped, so the byte that broke the sequence is read again on its
        // own: C3 41 gives U+FFFD and then 'A'.
        if ((next & 0xC0) != 0x80) {
            ++offset;
            return U'\uFFFD';
        }
        code = (code << 6) | (next & 0x3F);
    }
    offset += length;
    return code;
}

// Returns an empty string on success and a message for the user otherwise.
std::string FontAtlas::Load(const std::string& fontPath) {
    std::ifstream file(fontPath, std::ios::binary);
    if (!file)
        return fmt::format("font {}: the file cannot be read", fontPath);
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    // stbtt_InitFont keeps a pointer into `data` rather than a copy, so `data` must stay alive
    // until the metrics are read near the end.
    stbtt_fontinfo info;
    if (!LooksLikeTrueType(data) || stbtt_InitFont(&info, data.data(), 0) == 0)
        return fmt::format("font {}: not a TrueType font", fontPath);

    const int fullHeight = kPackedHeight + kSolidRows;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kAtlasWidth) * fullHeight, 0);
    stbtt_pack_context pack;
    // The packer is told of kPackedHeight rows only, so no glyph can land in the solid block. One
    // pixel of padding keeps neighbouring glyphs from bleeding into each other when the texture is
    // filtered.
    if (stbtt_PackBegin(&pack, pixels.data(), kAtlasWidth, kPackedHeight, kAtlasWidth, 1,
                        nullptr) == 0) {
        return fmt::format("font {}: the glyph atlas could not be started", fontPath);
    }
    stbtt_PackSetSkipMissingCodepoints(&pack, 1);
    std::vector<stbtt_packedchar> ascii(95), latin(96), extra(kExtraCodePoints.size());
    std::array<stbtt_pack_range, 3> ranges{};
    const auto size = static_cast<float>(kBakedPixelHeight);
    // A null code point list means a consecutive run from the second field: 95 signs from 32 end
    // at 126, 96 from 160 end at 255. The third range uses its list instead, and its start of 0 is
    // ignored.
    ranges[0] = {size, 32, nullptr, static_cast<int>(ascii.size()), ascii.data(), 0, 0};
    ranges[1] = {size, 160, nullptr, static_cast<int>(latin.size()), latin.data(), 0, 0};
    ranges[2] = {size,
                 0,
                 const_cast<int*>(kExtraCodePoints.data()),
                 static_cast<int>(extra.size()),
                 extra.data(),
                 0,
                 0};
    // The result says "something is missing" as soon as the font lacks one of the signs; those
    // are left zeroed and read as missing below (drawn as '?'), so it is not a failure here.
    stbtt_PackFontRanges(&pack, data.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
    stbtt_PackEnd(&pack);

    for (int row = kPackedHeight; row < fullHeight; ++row) {
        for (int column = 0; column < kSolidRows; ++column)
            pixels[static_cast<std::size_t>(row) * kAtlasWidth + column] = 255;
    }

    glyphs_.clear();
    const float toU = 1.0f / kAtlasWidth;
    const float toV = 1.0f / static_cast<float>(fullHeight);
    auto add = [&](char32_t code, const stbtt_packedchar& c) {
        // Skipped code points (missing from the font) are left zeroed by the packer.
        if (c.x1 == c.x0 && c.xadvance == 0.0f)
            return;
        glyphs_[code] = Glyph{c.xoff,     c.yoff,     c.xoff2,    c.yoff2,   c.x0 * toU,
                              c.y0 * toV, c.x1 * toU, c.y1 * toV, c.xadvance};
    };
    for (std::size_t i = 0; i < ascii.size(); ++i)
        add(static_cast<char32_t>(32 + i), ascii[i]);
    for (std::size_t i = 0; i < latin.size(); ++i)
        add(static_cast<char32_t>(160 + i), latin[i]);
    for (std::size_t i = 0; i < extra.size(); ++i)
        add(static_cast<char32_t>(kExtraCodePoints[i]), extra[i]);
    // Find falls back to this same sign, so null here means that the sign itself is missing.
    if (Find(kReplacement) == nullptr)
        return fmt::format("font {}: it has no '?' to stand in for missing letters", fontPath);

    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    const float scale = stbtt_ScaleForPixelHeight(&info, size);
    // Stored as fractions of the pixel height, to be multiplied by whatever size is drawn. The
    // font's descent is normally negative, hence the sign change: 1900 and -500 give about 0.79
    // and 0.21, which add up to 1.
    ascent_ = static_cast<float>(ascent) * scale / size;
    descent_ = -static_cast<float>(descent) * scale / size;

    width_ = kAtlasWidth;
    height_ = fullHeight;
    pixels_ = std::move(pixels);
    // The middle of the 4 by 4 block, at column 2 and row 1026 of 1028, so filtered sampling meets
    // only fully covered pixels.
    solidU_ = (kSolidRows * 0.5f) * toU;
    solidV_ = (kPackedHeight + kSolidRows * 0.5f) * toV;
    return {};
}

const FontAtlas::Glyph* FontAtlas::Find(char32_t codePoint) const {
    const auto found = glyphs_.find(codePoint);
    if (found != glyphs_.end())
        return &found->second;
    const auto replacement = glyphs_.find(kReplacement);
    return replacement != glyphs_.end() ? &replacement->second : nullptr;
}

// Appends to `out` without clearing it and returns the line's width. Quads start at x = 0 with the
// baseline at y = 0, so the caller shifts them into place. Line breaks get no special treatment: a
// newline is not in the glyph table and comes out as '?', so text must be split beforehand.
float FontAtlas::LayoutLine(std::string_view utf8, float pixelHeight,
                            std::vector<GlyphQuad>& out) const {
    const float scale = pixelHeight / static_cast<float>(kBakedPixelHeight);
    float pen = 0.0f;
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        const Glyph* glyph = Find(NextCodePoint(utf8, offset));
        if (glyph == nullptr)
            continue;
        // Glyphs with an empty box, such as the space, move the pen but need no quad.
        if (glyph->x1 > glyph->x0) {
            out.push_back({pen + glyph->x0 * scale, glyph->y0 * scale, pen + glyph->x1 * scale,
                           glyph->y1 * scale, glyph->u0, glyph->v0, glyph->u1, glyph->v1});
        }
        pen += glyph->advance * scale;
    }
    return pen;
}

// Adds up advances exactly as LayoutLine does, so both give the same width; keep the two in step.
float FontAtlas::MeasureLine(std::string_view utf8, float pixelHeight) const {
    const float scale = pixelHeight / static_cast<float>(kBakedPixelHeight);
    float pen = 0.0f;
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        if (const Glyph* glyph = Find(NextCodePoint(utf8, offset)))
            pen += glyph->advance * scale;
    }
    return pen;
}

// Returns an empty string when nothing is found, and only then fills `searched`, which may be
// null.
std::string FontAtlas::FindDefaultFont(std::string* searched) {
    namespace fs = std::filesystem;
    const std::array<const char*, 6> direct = {
        "/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/",
        "/usr/share/fonts/dejavu/",          "/usr/share/fonts/dejavu-sans-fonts/",
        "/usr/local/share/fonts/",           "/usr/share/fonts/truetype/",
    };
    std::error_code error;
    for (const char* folder : direct) {
        const fs::path candidate = fs::path(folder) / kFontFile;
        if (fs::is_regular_file(candidate, error))
            return candidate.string();
    }
    // Elsewhere below the font roots, in case a distribution files it differently.
    const std::array<const char*, 2> roots = {"/usr/share/fonts", "/usr/local/share/fonts"};
    for (const char* root : roots) {
        fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied,
                                              error);
        // A root that cannot be opened sets `error` and ends the loop at once. The non-throwing
        // increment does the same for a failure on the way, and the search goes on with the next
        // root.
        for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
            if (walk->path().filename() == kFontFile && walk->is_regular_file(error))
                return walk->path().string();
        }
        error.clear();
    }
    if (searched != nullptr) {
        *searched = fmt::format(
            "{} in /usr/share/fonts/truetype/dejavu and below "
            "/usr/share/fonts and /usr/local/share/fonts",
            kFontFile);
    }
    return {};
}

}  // namespace platform::render
