// The parts of drawing that need no GL: glyph layout, primitive geometry, particle bursts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "platform/render/FontAtlas.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/PrimitiveMesh.h"

namespace platform::render {
namespace {

TEST(FontAtlasTest, Utf8DecodingStepsOverMalformedBytes) {
    struct Case {
        std::string text;
        std::u32string expected;
    };
    // The narrow-space literal is split because a hex escape takes in all the hex digits after it,
    // so "\xAF234" would be one number too large for a char. In the bad-continuation case E2
    // announces two more bytes but 28 is not a continuation byte: only E2 is replaced, 28 is
    // decoded again as '(', and A1, now alone, gives the second U+FFFD.
    const Case cases[] = {
        {"A1", U"A1"},
        {"\xC3\xA9", U"\u00E9"},  // é
        {"1\xE2\x80\xAF"
         "234",
         U"1\u202F234"},                      // narrow no-break space
        {"\xF0\x9F\x98\x80", U"\U0001F600"},  // four bytes
        {"\xC3", U"\uFFFD"},                  // cut short
        {"\x80x", U"\uFFFDx"},                // stray continuation byte
        {"\xE2\x28\xA1", U"\uFFFD(\uFFFD"},   // bad continuation
        {"\xFF", U"\uFFFD"},
    };
    for (const Case& c : cases) {
        std::u32string decoded;
        std::size_t offset = 0;
        // NextCodePoint moves `offset` on by reference. It has to advance on malformed bytes as
        // well, or this loop would not end.
        while (offset < c.text.size())
            decoded += FontAtlas::NextCodePoint(c.text, offset);
        EXPECT_EQ(decoded, c.expected) << c.text;
    }
}

TEST(FontAtlasTest, BakesTheSystemFontAndLaysOutLines) {
    std::string searched;
    const std::string path = FontAtlas::FindDefaultFont(&searched);
    // `searched` is filled by the lookup and printed here, so a machine without fonts shows what
    // was tried.
    ASSERT_FALSE(path.empty()) << "no font: " << searched;
    FontAtlas atlas;
    ASSERT_EQ(atlas.Load(path), "");
    std::vector<GlyphQuad> quads;
    const float width = atlas.LayoutLine("X 12", 32.0f, quads);
    EXPECT_EQ(quads.size(), 3u);  // the space has no ink
    // Laying out and measuring have to agree, or text centred by its measured width would be drawn
    // off centre.
    EXPECT_NEAR(width, atlas.MeasureLine("X 12", 32.0f), 1e-4f);
    // Twice the size is exactly twice the width, so advances are not rounded to whole pixels.
    EXPECT_NEAR(atlas.MeasureLine("X 12", 64.0f), 2.0f * width, 1e-3f);
    // Letters sit on the baseline: above it, within the ascent.
    EXPECT_LT(quads[0].y0, 0.0f);
    // y grows downwards from the baseline at 0, so the top of the X is negative. One pixel of
    // slack covers the edge of the glyph's bitmap.
    EXPECT_GE(quads[0].y0, -atlas.Ascent(32.0f) - 1.0f);
    EXPECT_NEAR(quads[0].y1, 0.0f, 1.0f);
    // A letter the font lacks draws as '?'.
    EXPECT_NEAR(atlas.MeasureLine("\u4E2D", 32.0f), atlas.MeasureLine("?", 32.0f), 1e-4f);
    // The solid texel is covered.
    const auto u = static_cast<int>(atlas.SolidU() * atlas.Width());
    // Texture coordinates run from 0 to 1, so multiplying by the atlas size gives a texel. Pixels
    // are one byte each, row after row, hence v * width + u below; 255 is full coverage, so a
    // rectangle textured from this spot comes out solid.
    const auto v = static_cast<int>(atlas.SolidV() * atlas.Height());
    EXPECT_EQ(atlas.Pixels()[static_cast<std::size_t>(v) * atlas.Width() + u], 255);
}

TEST(FontAtlasTest, UnreadableFontsAreErrorsThatNameTheFile) {
    FontAtlas atlas;
    EXPECT_NE(atlas.Load("/no/such/font.ttf").find("/no/such/font.ttf"), std::string::npos);
    // Garbage, and a real font cut short: its tables point past the end.
    std::ifstream real(FontAtlas::FindDefaultFont(), std::ios::binary);
    // The first 4096 bytes of a real font keep a valid header, so this case gets further into the
    // loader than "hello" does.
    std::string head(4096, '\0');
    real.read(head.data(), static_cast<std::streamsize>(head.size()));
    for (const std::string& contents : {std::string("hello"), head}) {
        const std::string notAFont = std::string(RUNNER_TEST_BINARY_DIR) + "/not-a-font.ttf";
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before Load opens it.
        std::ofstream(notAFont, std::ios::binary) << contents;
        EXPECT_NE(atlas.Load(notAFont).find("not a TrueType font"), std::string::npos);
        // The same atlas is used for each attempt, so a failed load must leave it unloaded.
        EXPECT_FALSE(atlas.Loaded());
    }
}

TEST(PrimitiveMeshTest, EveryMeshFitsTheUnitBoxAndFacesOutwards) {
    for (MeshKind kind : {MeshKind::kCube, MeshKind::kSphere, MeshKind::kCapsule,
                          MeshKind::kCylinder, MeshKind::kCone, MeshKind::kPlane}) {
        const PrimitiveMesh mesh = PrimitiveMesh::Build(kind);
        ASSERT_FALSE(mesh.indices.empty());
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        // Inverted box, so the first vertex sets all the limits.
        Vec3 low = Vec3::Uniform(1e9f), high = Vec3::Uniform(-1e9f);
        for (const MeshVertex& v : mesh.vertices) {
            low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y),
                   std::min(low.z, v.position.z)};
            high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y),
                    std::max(high.z, v.position.z)};
        }
        // The plane is flat; the other kinds are one unit high. The capsule is narrower, 0.7 wide,
        // which is a radius of 0.35.
        EXPECT_NEAR(high.y - low.y, kind == MeshKind::kPlane ? 0.0f : 1.0f, 1e-4f);
        EXPECT_NEAR(high.x - low.x, kind == MeshKind::kCapsule ? 0.7f : 1.0f, 1e-3f);
        EXPECT_NEAR(high.x + low.x, 0.0f, 1e-4f);
        // Left-handed view space: a front face's geometric normal points away from its
        // outward normal, so the winding is counter-clockwise on the screen.
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            const MeshVertex& a = mesh.vertices[mesh.indices[i]];
            const MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
            const MeshVertex& c = mesh.vertices[mesh.indices[i + 2]];
            // For corners (0,0,0), (1,0,0) and (0,1,0) the cross product is (0,0,1), so the
            // normals have to point towards -z. Adding three vertex normals makes the test work on
            // curved surfaces too, and a triangle without area gives 0 and fails.
            const Vec3 cross = (b.position - a.position).Cross(c.position - a.position);
            EXPECT_LT(cross.Dot(a.normal + b.normal + c.normal), 0.0f);
        }
    }
}

TEST(ParticleBurstTest, SameMomentSameBurstThrownOutAndShrinking) {
    std::vector<ParticleBurst::Particle> start, later, again, other;
    // A burst depends on its time and seed alone, with nothing carried over between calls; that is
    // why the two results for 0.5 and seed 7 can be compared exactly.
    ParticleBurst::Compute(0.0f, 7, start);
    ParticleBurst::Compute(0.5f, 7, later);
    ParticleBurst::Compute(0.5f, 7, again);
    ParticleBurst::Compute(0.5f, 8, other);
    ASSERT_EQ(later.size(), static_cast<std::size_t>(ParticleBurst::kCount));
    for (std::size_t i = 0; i < later.size(); ++i) {
        EXPECT_EQ(start[i].offset.Length(), 0.0f);
        EXPECT_GT(later[i].offset.Length(), 0.1f);
        EXPECT_LT(later[i].size, start[i].size);
        EXPECT_EQ(later[i].offset, again[i].offset);
    }
    EXPECT_NE(later[0].offset, other[0].offset);
    // `other` still holds the seed 8 burst, so finding it empty shows that a time that is not a
    // number clears old output instead of leaving it.
    ParticleBurst::Compute(std::nanf(""), 7, other);
    EXPECT_TRUE(other.empty());
}

}  // namespace
}  // namespace platform::render
