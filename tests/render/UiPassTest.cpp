/*
 * Builds small canvas trees in the fixture's scene, renders them and compares single pixels, pixel
 * counts and the number of drawn UI elements with what the layout predicts. The fixture adds
 * canvases and elements, and Placed maps an element to screen pixels, so that tests sample
 * relative to the element's rect instead of at fixed coordinates. Component settings are changed
 * between renders of the same scene, so each case starts from the state the previous one left. The
 * fill geometry is also tested without a renderer, by summing triangle areas.
 */
#include <gtest/gtest.h>

#include <stb_image_write.h>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/render/UiPass.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "tests/render/RenderFixture.h"

namespace platform::test {
namespace {

class UiPassTest : public RenderTest {
  protected:
    GameObject& AddCanvas(const char* name, int sortingOrder = 0) {
        GameObject& object = scene_.CreateObject(name);
        object.AddComponent<Canvas>().sortingOrder = sortingOrder;
        return object;
    }
    // An element covering the whole reference screen unless told otherwise.
    GameObject& AddElement(GameObject& canvas, const char* name, float x = 0.0f, float y = 0.0f,
                           float width = UiLayout::kReferenceWidth,
                           float height = UiLayout::kReferenceHeight) {
        // The element becomes a child of the canvas object, and that parent link is what makes it
        // belong to the canvas. Passing a nested canvas puts it under that one instead.
        GameObject& object = scene_.CreateObject(name, &canvas.GetTransform());
        UiRect& rect = object.AddComponent<UiRect>();
        rect.x = x;
        rect.y = y;
        rect.width = width;
        rect.height = height;
        return object;
    }
    Image& AddImage(GameObject& canvas, const char* name, const Color& color) {
        Image& image = AddElement(canvas, name).AddComponent<Image>();
        image.color = color;
        return image;
    }
    // Where the element lands on the test screen.
    static ScreenRect Placed(const GameObject& element) {
        // Dereferences the UiRect without a check, so the element must come from AddElement or
        // carry its own UiRect.
        return UiLayout::Place(*element.GetComponent<UiRect>(), kWidth, kHeight);
    }
    static PixelImage::Pixel At(const PixelImage& image, float x, float y) {
        return image.At(static_cast<int>(x), static_cast<int>(y));
    }
};

TEST_F(UiPassTest, ImageFilledHalfwayByEachMethod) {
    GameObject& canvas = AddCanvas("Canvas");
    Image& image = AddImage(canvas, "Fill", Color::Red());
    image.SetFillAmount(0.5f);
    const ScreenRect r = Placed(image.Object());
    // The four samples are the centres of the rect's quadrants. A half fill has its edge on a
    // middle line, a quarter of the rect away from each sample, so rounding at the edge cannot
    // change the result.
    const float left = r.x + r.width * 0.25f, right = r.x + r.width * 0.75f;
    const float top = r.y + r.height * 0.25f, bottom = r.y + r.height * 0.75f;
    struct Case {
        const char* method;
        bool topLeft, topRight, bottomLeft, bottomRight;
    };
    // Each row says which quadrants are red at an amount of 0.5. Horizontal fills from the left,
    // vertical from the bottom, and an unrecognised method name gives the same picture as
    // horizontal.
    for (const Case& c :
         {Case{"horizontal", true, false, true, false}, Case{"vertical", false, false, true, true},
          Case{"radial", false, true, false, true},  // clockwise from the top
          Case{"unknown", true, false, true, false}}) {
        image.fillMethod = c.method;
        const PixelImage shot = Render();
        EXPECT_EQ(stats_.uiElements, 1);
        // Comparing the two booleans also checks the empty quadrants: where the table says false,
        // finding red is a failure.
        EXPECT_EQ(Near(At(shot, left, top), Color::Red()), c.topLeft) << c.method;
        EXPECT_EQ(Near(At(shot, right, top), Color::Red()), c.topRight) << c.method;
        EXPECT_EQ(Near(At(shot, left, bottom), Color::Red()), c.bottomLeft) << c.method;
        EXPECT_EQ(Near(At(shot, right, bottom), Color::Red()), c.bottomRight) << c.method;
    }
}

TEST_F(UiPassTest, DisabledCanvasHidesItsElementsButNotANestedEnabledOne) {
    GameObject& canvas = AddCanvas("Canvas");
    AddImage(canvas, "Panel", Color::Red());
    GameObject& nested = scene_.CreateObject("Nested", &canvas.GetTransform());
    nested.AddComponent<Canvas>();
    // Small enough to leave the screen centre uncovered, so the centre pixel shows whether the
    // outer canvas's full-screen panel was drawn.
    GameObject& small = AddElement(nested, "Small", 0.0f, 0.0f, 400.0f, 400.0f);
    small.AddComponent<Image>().color = Color::Green();

    // Only the Canvas component is switched off. Its object stays active, so the nested canvas
    // below it can still draw its one element.
    canvas.GetComponent<Canvas>()->enabled = false;
    PixelImage shot = Render();
    EXPECT_EQ(stats_.uiElements, 1);
    const ScreenRect s = Placed(small);
    EXPECT_TRUE(Near(At(shot, s.x + s.width / 2, s.y + s.height / 2), Color::Green()));
    EXPECT_TRUE(Near(At(shot, kWidth / 2.0f, kHeight / 2.0f), kBackground));

    nested.GetComponent<Canvas>()->enabled = false;
    shot = Render();
    EXPECT_EQ(stats_.uiElements, 0);
    EXPECT_EQ(CountNot(shot, kBackground, 0, 0, kWidth, kHeight), 0);

    // An inactive element and a disabled image are not drawn either.
    canvas.GetComponent<Canvas>()->enabled = true;
    // Both canvases are on again, so a count of zero can only come from the two switches set next:
    // one on the Image component, one on the element's object.
    nested.GetComponent<Canvas>()->enabled = true;
    canvas.GetTransform().Find("Panel")->Owner().GetComponent<Image>()->enabled = false;
    small.SetActive(false);
    Render();
    EXPECT_EQ(stats_.uiElements, 0);
}

TEST_F(UiPassTest, HigherSortingOrderIsDrawnAboveWhateverTheTreeOrder) {
    // The canvas with the higher order is created first, so drawing in plain tree order would
    // leave green on top. Both images cover the whole screen, and the centre pixel therefore shows
    // which was drawn last.
    GameObject& top = AddCanvas("Top", 5);
    AddImage(top, "Red", Color::Red());
    GameObject& below = AddCanvas("Below", 0);
    AddImage(below, "Green", Color::Green());
    PixelImage shot = Render();
    EXPECT_TRUE(Near(At(shot, kWidth / 2.0f, kHeight / 2.0f), Color::Red()));
    // Equal orders: the later canvas in the tree is above.
    top.GetComponent<Canvas>()->sortingOrder = 0;
    shot = Render();
    EXPECT_TRUE(Near(At(shot, kWidth / 2.0f, kHeight / 2.0f), Color::Green()));
}

TEST_F(UiPassTest, TextIsCentredInItsRectAndScaledWithTheCanvas) {
    GameObject& canvas = AddCanvas("Canvas");
    GameObject& element = AddElement(canvas, "Title", 0.0f, 0.0f, 1080.0f, 600.0f);
    Text& text = element.AddComponent<Text>();
    text.text = "WIN";
    text.fontSize = 200.0f;
    const PixelImage shot = Render();
    EXPECT_EQ(stats_.uiElements, 1);
    const ScreenRect r = Placed(element);
    const float scale = UiLayout::Scale(*element.GetComponent<UiRect>(), kWidth, kHeight);
    // Half the line height in screen pixels: the font size is in reference units and has to be
    // multiplied by the canvas scale before it is compared with pixels.
    const float halfHeight = text.fontSize * scale * 0.5f;
    const int cx = static_cast<int>(r.x + r.width / 2), cy = static_cast<int>(r.y + r.height / 2);
    const int ink = CountNot(shot, kBackground, 0, 0, kWidth, kHeight);
    // Without this lower bound an empty picture would pass the next check, as zero pixels inside
    // the band would equal zero in total.
    EXPECT_GT(ink, 50);
    // All of it round the rect's centre, within the scaled line height.
    EXPECT_EQ(CountNot(shot, kBackground, cx - static_cast<int>(r.width / 2),
                       cy - static_cast<int>(halfHeight) - 2, cx + static_cast<int>(r.width / 2),
                       cy + static_cast<int>(halfHeight) + 2),
              ink);
    // Left and right of the centre alike.
    const int leftInk = CountNot(shot, kBackground, 0, 0, cx, kHeight);
    // The tolerance allows for letters of unequal shape. With 1000 ink pixels the halves may
    // differ by 200, so the left one may hold from 400 to 600.
    EXPECT_NEAR(leftInk, ink - leftInk, ink / 5);
}

TEST_F(UiPassTest, SpriteIsLoadedFromTheAssetsFolderAndAMissingOneDrawsPlain) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(RUNNER_TEST_BINARY_DIR) / "sprite-assets";
    // Creates both levels and accepts folders left by an earlier run; the PNG writer would fail if
    // the folder did not exist.
    fs::create_directories(folder / "Sprites");
    // Left half blue, right half white, tinted by the image's colour.
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 255);
    // Clears red and green in columns 0 and 1 and leaves blue and alpha at 255, which gives opaque
    // blue. Four bytes per pixel put column 1 of row 2 at index (2 * 4 + 1) * 4 = 36.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 2; ++x) {
            pixels[(y * 4 + x) * 4 + 0] = 0;
            pixels[(y * 4 + x) * 4 + 1] = 0;
        }
    }
    // The last argument is the row stride, 4 pixels of 4 bytes. The writer returns 0 on failure,
    // and the test stops there because the later checks need the file.
    ASSERT_NE(
        stbi_write_png((folder / "Sprites/Half.png").string().c_str(), 4, 4, 4, pixels.data(), 16),
        0);
    SceneRendererOptions options;
    options.gles = window_->IsGles();
    options.assetsRoot = folder;
    // Replaces the fixture's renderer with one that looks for sprites under the folder above, so
    // this has to come before the first Render().
    renderer_ = std::move(SceneRenderer::Create(options).renderer);
    ASSERT_NE(renderer_, nullptr);

    GameObject& canvas = AddCanvas("Canvas");
    Image& image = AddImage(canvas, "Picture", Color::White());
    image.sprite = "Sprites/Half.png";
    const ScreenRect r = Placed(image.Object());
    PixelImage shot = Render();
    // Sampling at a tenth and nine tenths of the width keeps clear of the middle, where texture
    // filtering may mix blue and white.
    EXPECT_TRUE(Near(At(shot, r.x + r.width * 0.1f, r.y + r.height / 2), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(At(shot, r.x + r.width * 0.9f, r.y + r.height / 2), Color::White()));

    // A missing file, a path leading out of the assets folder and an absolute path must all fall
    // back to the plain colour. The sample lies where the earlier sprite was blue, so a sprite
    // still in use would not show as plain red.
    for (const char* bad : {"Sprites/Missing.png", "../outside.png", "/etc/passwd"}) {
        image.sprite = bad;
        image.color = Color::Red();
        shot = Render();
        EXPECT_TRUE(Near(At(shot, r.x + r.width * 0.1f, r.y + r.height / 2), Color::Red())) << bad;
    }
}

// The filled share of the rect, from the triangles alone.
float FilledArea(const std::vector<render::UiPass::FillPoint>& points) {
    float area = 0.0f;
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
        const auto& a = points[i];
        const auto& b = points[i + 1];
        const auto& c = points[i + 2];
        // Half the cross product of two edges; the absolute value makes the winding irrelevant.
        // The points (0,0), (100,0) and (0,100) give 5000. Overlapping triangles would be counted
        // twice.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

TEST(UiFillTest, FilledAreaFollowsTheAmountForEveryMethod) {
    // The offset origin and unequal sides expose a fill that ignores the rect's position or swaps
    // its width and height.
    const ScreenRect rect{10.0f, 20.0f, 200.0f, 100.0f};
    for (const char* method : {"horizontal", "vertical", "radial"}) {
        for (const float amount : {0.0f, 0.1f, 0.125f, 0.3f, 0.5f, 0.77f, 1.0f, 1.5f}) {
            std::vector<render::UiPass::FillPoint> points;
            render::UiPass::FillTriangles(rect, amount, method, points);
            const float expected = std::min(amount, 1.0f);
            // Radial shares of a non-square rect follow the angle, not the area, except at
            // the quarters (the corners' angles are not at eighths here).
            if (std::string(method) != "radial" || amount == 0.5f || amount >= 1.0f ||
                amount == 0.0f) {
                // Radial 0.125 shows why the other amounts are skipped: a 45 degree sweep here
                // covers a triangle of 50 by 50 / 2 = 1250 out of 20000, which is 0.0625.
                EXPECT_NEAR(FilledArea(points) / (rect.width * rect.height), expected, 1e-3f)
                    << method << " " << amount;
            }
            // Checked for the skipped radial amounts too: whatever the area, no vertex may lie
            // outside the rect beyond rounding, even for an amount of 1.5.
            for (const auto& p : points) {
                EXPECT_GE(p.x, rect.x - 1e-3f);
                EXPECT_LE(p.x, rect.x + rect.width + 1e-3f);
                EXPECT_GE(p.y, rect.y - 1e-3f);
                EXPECT_LE(p.y, rect.y + rect.height + 1e-3f);
            }
        }
    }
    // A square radial fill of an eighth is an eighth of the area.
    std::vector<render::UiPass::FillPoint> points;
    // In a square the 45 degree ray ends exactly at the corner, so the fill is one triangle of 50
    // * 50 / 2 = 1250.
    render::UiPass::FillTriangles({0, 0, 100, 100}, 0.125f, "radial", points);
    EXPECT_NEAR(FilledArea(points), 1250.0f, 1.0f);
    points.clear();
    // A NaN amount must give no triangles at all. The list is emptied first so that points from
    // the previous call cannot hide the result.
    render::UiPass::FillTriangles({0, 0, 100, 100}, std::nanf(""), "radial", points);
    EXPECT_TRUE(points.empty());
}

}  // namespace
}  // namespace platform::test
