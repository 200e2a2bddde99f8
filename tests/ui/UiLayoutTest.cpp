/*
 * Checks how UiLayout turns a rect laid out for a canvas's reference size into pixels on a given
 * screen, and how the loader guards the fields that steer this. A table of cases covers scale,
 * anchors and stretching with the screen size passed in. Further tests pin the reference screen to
 * exact values and show where the size and the canvas rule come from when a caller names neither.
 * The asset tests write small scene files to disk and compare the loader's messages, since bad
 * values that Place tolerates in a rect set by code are errors in a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/assets/AssetLoader.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"

namespace platform {
namespace {

// Stands for a broken number in the table, once as an anchor and once as a screen height.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The layout fields of a UiRect.
struct RectFields {
    // A plain copy of the values, because the UiRect itself is a component that has to be created
    // on an object in a scene, which the test does for each case.
    float x, y, width, height, anchorX, anchorY;
    bool stretchWidth, stretchHeight;
};

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores, as gtest requires.
struct PlacementCase {
    const char* name;
    RectFields rect;
    float referenceWidth;
    float referenceHeight;
    const char* screenMatch;
    float screenWidth;
    float screenHeight;
    ScreenRect expected;
};

// The defaults pin an element to the top left without stretching, so a case spells out only what
// it is about.
RectFields Rect(float x, float y, float w, float h, float ax = 0.0f, float ay = 0.0f,
                bool stretchWidth = false, bool stretchHeight = false) {
    return {x, y, w, h, ax, ay, stretchWidth, stretchHeight};
}

// Wide: 1080 x 1500 fits by height (scale 0.78125, 236.25 px spare across). Tall: 1080 x 2400
// fits by width (scale 1, 480 px spare down).
std::vector<PlacementCase> PlacementCases() {
    // Expected positions are field * scale + anchor * spare, where spare is the screen size less
    // the scaled reference size. For WideTopRightKeepsItsMargin the scale is 1500 / 1920 = 0.78125
    // and the spare width 1080 - 843.75 = 236.25, so x = 860 * 0.78125 + 236.25 = 908.125. The
    // centred case adds half of the spare: 190 * 0.78125 + 118.125 = 266.5625.
    return {
        {"HalfSizeTopLeft", Rect(60, 50, 150, 80), 1080, 1920, "fit", 540, 960, {30, 25, 75, 40}},
        {"HalfSizeBottomRight",
         Rect(860, 1680, 180, 180, 1, 1),
         1080,
         1920,
         "fit",
         540,
         960,
         {430, 840, 90, 90}},
        {"WideTopRightKeepsItsMargin",
         Rect(860, 50, 180, 80, 1, 0),
         1080,
         1920,
         "fit",
         1080,
         1500,
         {908.125f, 39.0625f, 140.625f, 62.5f}},
        {"WideCentre",
         Rect(190, 300, 700, 300, 0.5f, 0.5f),
         1080,
         1920,
         "fit",
         1080,
         1500,
         {266.5625f, 234.375f, 546.875f, 234.375f}},
        {"TallBottomCentre",
         Rect(140, 1420, 800, 100, 0.5f, 1),
         1080,
         1920,
         "fit",
         1080,
         2400,
         {140, 1900, 800, 100}},
        {"TallCentre",
         Rect(190, 300, 700, 300, 0.5f, 0.5f),
         1080,
         1920,
         "fit",
         1080,
         2400,
         {190, 540, 700, 300}},
        {"WideStretchedPanelFillsTheScreenBelowItsMargin",
         Rect(0, 200, 1080, 1720, 0, 0, true, true),
         1080,
         1920,
         "fit",
         1080,
         1500,
         {0, 156.25f, 1080, 1343.75f}},
        {"TallStretchedAcrossOnly",
         Rect(0, 0, 1080, 1920, 0.5f, 0.5f, true, false),
         1080,
         1920,
         "fit",
         1620,
         2400,
         {0, 0, 1620, 2400}},
        {"MatchWidthOverflowsDownAndKeepsTheBottom",
         Rect(0, 1800, 100, 100, 0, 1),
         1080,
         1920,
         "width",
         1080,
         1500,
         {0, 1380, 100, 100}},
        {"MatchHeightOverflowsAcross",
         Rect(100, 100, 100, 100, 0.5f, 0),
         1080,
         1920,
         "height",
         1080,
         2400,
         {-10, 125, 125, 125}},
        {"OtherReferenceSize",
         Rect(10, 10, 20, 20),
         720,
         1280,
         "fit",
         1080,
         1920,
         {15, 15, 30, 30}},
        {"AnchorAboveOneIsOne",
         Rect(0, 0, 10, 10, 2, 0),
         1080,
         1920,
         "fit",
         1620,
         2400,
         {270, 0, 12.5f, 12.5f}},
        {"AnchorNaNIsZero",
         Rect(0, 0, 10, 10, 0, kNaN),
         1080,
         1920,
         "fit",
         1080,
         2400,
         {0, 0, 10, 10}},
        {"AnchorBelowZeroIsZero",
         Rect(0, 1910, 10, 10, 0, -3),
         1080,
         1920,
         "fit",
         1080,
         2400,
         {0, 1910, 10, 10}},
        {"NoScreenSizeIsTheReference",
         Rect(860, 50, 180, 80, 1, 1),
         1080,
         1920,
         "fit",
         0,
         kNaN,
         {860, 50, 180, 80}},
    };
}

class UiLayoutPlacement : public ::testing::TestWithParam<PlacementCase> {};

// Builds a canvas with one element under it for each row. The screen size is passed to Place, so
// no camera is needed.
TEST_P(UiLayoutPlacement, PlacesTheRectOnTheScreen) {
    const PlacementCase& test = GetParam();
    Scene scene;
    GameObject& canvasObject = scene.CreateObject("Canvas");
    Canvas& canvas = canvasObject.AddComponent<Canvas>();
    canvas.referenceWidth = test.referenceWidth;
    canvas.referenceHeight = test.referenceHeight;
    // "fit" takes the smaller of the two ratios, so the reference area fits on the screen. "width"
    // and "height" take their own ratio, and the spare can then be negative: 1080 x 1500 by width
    // gives scale 1 and 1500 - 1920 = -420, which moves a bottom-anchored y from 1800 to 1380.
    canvas.screenMatch = test.screenMatch;
    UiRect& rect =
        scene.CreateObject("Element", &canvasObject.GetTransform()).AddComponent<UiRect>();
    const RectFields& fields = test.rect;
    rect.x = fields.x;
    rect.y = fields.y;
    rect.width = fields.width;
    rect.height = fields.height;
    // Set directly, so no loader has checked the range and Place has to cope. An anchor of 2
    // counts as 1 and gives x = 270 on the 1620 x 2400 screen, not 540; NaN and -3 count as 0.
    rect.anchorX = fields.anchorX;
    rect.anchorY = fields.anchorY;
    // A stretched axis adds the whole spare to the size and ignores the anchor. In
    // TallStretchedAcrossOnly the width is 1080 * 1.25 + 270 = 1620 and x stays 0, where the
    // anchor of 0.5 alone would have moved it to 135.
    rect.stretchWidth = fields.stretchWidth;
    rect.stretchHeight = fields.stretchHeight;

    // A screen size that is zero or NaN falls back to the reference size, so the last row gets its
    // fields back unchanged.
    const ScreenRect placed = UiLayout::Place(rect, test.screenWidth, test.screenHeight);
    // EXPECT_FLOAT_EQ allows a few units in the last place, as scaling rounds. The
    // reference-screen test below allows none.
    EXPECT_FLOAT_EQ(placed.x, test.expected.x);
    EXPECT_FLOAT_EQ(placed.y, test.expected.y);
    EXPECT_FLOAT_EQ(placed.width, test.expected.width);
    EXPECT_FLOAT_EQ(placed.height, test.expected.height);
}

// Names each run after its row, so a failure shows the case and not just an index.
INSTANTIATE_TEST_SUITE_P(Cases, UiLayoutPlacement, ::testing::ValuesIn(PlacementCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(UiLayout, TheReferenceScreenKeepsEveryFieldToTheBit) {
    // Tiny, large and non-round values, chosen so that a detour through another sum would lose
    // bits. 16777217 has no float of its own and is stored as 16777216, where floats lie so far
    // apart that adding a small number and taking it off again need not give the same value. The
    // negative ones also lead to negative sizes, which must come back as they are.
    const float awkward[] = {0.1f, -333.3f, 1e-7f, 1079.99f, 1919.7f, 16777217.0f, -0.0f};
    const float anchors[] = {0.0f, 0.3f, 0.5f, 0.77f, 1.0f};
    Scene scene;
    GameObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<Canvas>();
    UiRect& rect =
        scene.CreateObject("Element", &canvasObject.GetTransform()).AddComponent<UiRect>();
    for (const float value : awkward) {
        for (const float anchor : anchors) {
            for (const bool stretch : {false, true}) {
                rect.x = value;
                rect.y = -value;
                rect.width = value * 3.0f;
                rect.height = value + 7.0f;
                rect.anchorX = anchor;
                // The two axes get different anchors, and below opposite stretch flags, so a
                // mix-up of x and y has a chance to show. Over both values of stretch, each axis
                // is tried with and without it.
                rect.anchorY = 1.0f - anchor;
                rect.stretchWidth = stretch;
                rect.stretchHeight = !stretch;
                // Exact equality: no rounding of any kind on the reference screen.
                const ScreenRect placed = UiLayout::Place(rect, 1080, 1920);
                EXPECT_EQ(placed.x, rect.x) << value << " " << anchor;
                EXPECT_EQ(placed.y, rect.y) << value << " " << anchor;
                EXPECT_EQ(placed.width, rect.width) << value << " " << anchor;
                EXPECT_EQ(placed.height, rect.height) << value << " " << anchor;
            }
        }
    }
    EXPECT_EQ(UiLayout::Scale(rect, 1080, 1920), 1.0f);
}

// Three rects tell the rules apart: A sits under the outer canvas, B under a canvas nested in it,
// and C under none. On the same screen they can get different scales.
TEST(UiLayout, TheScreenIsTheMainCamerasAndTheRuleTheNearestCanvass) {
    Scene scene;
    GameObject& outer = scene.CreateObject("Outer");
    outer.AddComponent<Canvas>();
    GameObject& inner = scene.CreateObject("Inner", &outer.GetTransform());
    inner.AddComponent<Canvas>().screenMatch = "height";
    UiRect& outerRect = scene.CreateObject("A", &outer.GetTransform()).AddComponent<UiRect>();
    UiRect& innerRect = scene.CreateObject("B", &inner.GetTransform()).AddComponent<UiRect>();
    UiRect& looseRect = scene.CreateObject("C").AddComponent<UiRect>();

    // No main camera: the reference screen.
    EXPECT_EQ(UiLayout::ScreenOf(scene).width, UiLayout::kReferenceWidth);
    // A new UiRect is 100 wide, the number that the widths below are scaled from.
    EXPECT_EQ(UiLayout::Place(outerRect).width, 100.0f);

    Camera& camera = scene.CreateObject("Camera").AddComponent<Camera>();
    camera.isMain = true;
    // From here on, ScreenOf and the Place that takes no size follow this camera instead of the
    // reference.
    camera.SetScreenSize(1080, 2400);
    EXPECT_EQ(UiLayout::ScreenOf(scene).height, 2400.0f);
    EXPECT_FLOAT_EQ(UiLayout::Scale(outerRect, 1080, 2400), 1.0f);   // fit: by width
    // The ratios are 1080 / 1080 = 1 and 2400 / 1920 = 1.25. A's canvas fits, so it takes the
    // smaller, while B's takes the height and does not inherit the outer rule.
    EXPECT_FLOAT_EQ(UiLayout::Scale(innerRect, 1080, 2400), 1.25f);  // its own rule
    // The ratios here are 0.5 and 1.25, and the smaller wins, so a rect without a canvas is placed
    // by "fit".
    EXPECT_FLOAT_EQ(UiLayout::Scale(looseRect, 540, 2400), 0.5f);    // a default canvas
    EXPECT_FLOAT_EQ(UiLayout::Place(innerRect).width, 125.0f);
    EXPECT_FLOAT_EQ(UiLayout::Place(looseRect).width, 100.0f);
}

// A scene file with one UiRect (and its Canvas) whose fields are `rectFields`, for the load
// checks of the real component types.
class UiLayoutAssets : public ::testing::Test {
  protected:
    UiLayoutAssets() {
        // The folder carries the running test's name, so tests of this fixture that run at the
        // same time in separate processes don't overwrite each other's scene file.
        root_ = std::filesystem::path(RUNNER_TEST_BINARY_DIR) / "ui_layout_assets" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an interrupted earlier run may have left behind.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Scenes");
        RegisterPlatformComponents(registry_);
    }
    ~UiLayoutAssets() override {
        // The overload with an error code doesn't throw. An exception leaving a destructor would
        // end the whole test program, and a folder that can't be removed is no reason for that.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // Writes the scene with the given fields, loads it and returns the error text, or an empty
    // string when it loaded. The arguments are pasted between the braces as raw JSON, so an empty
    // one leaves the component at its defaults.
    std::string LoadErrors(const std::string& canvasFields, const std::string& rectFields) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the loader opens it.
        std::ofstream(root_ / "Scenes/Ui.json")
            << R"({"name": "Ui", "children": [{"name": "Hud", "components": [
                   {"type": "Canvas", "fields": {)"
            << canvasFields << R"(}}], "children": [{"name": "Label", "components": [
                   {"type": "UiRect", "fields": {)"
            << rectFields << "}}]}]}]}";
        // A new loader for each call, since every call rewrites the same path and must not be
        // answered from an earlier load.
        AssetLoader loader(root_, registry_);
        const AssetResult result = loader.LoadBlocking("Scenes/Ui.json");
        return result.Ok() ? std::string() : result.ErrorText();
    }

    std::filesystem::path root_;
    ComponentRegistry registry_;
};

TEST_F(UiLayoutAssets, AnchorsAndCanvasRulesOutOfRangeAreErrorsThatSayWhere) {
    struct Broken {
        std::string canvasFields;
        std::string rectFields;
        std::string expected;
    };
    // The object's path begins below the scene's root, so "Ui" does not appear in it.
    const std::string rect = R"(Scenes/Ui.json: object "Hud/Label", component UiRect, field )";
    const std::string canvas = R"(Scenes/Ui.json: object "Hud", component Canvas, field )";
    // 1e39 is a valid JSON number but more than a float can hold, so it is refused as such before
    // the [0, 1] range comes into play.
    const std::vector<Broken> cases = {
        {"", R"("anchorX": 1.5)", rect + R"("anchorX": 1.5 is outside [0, 1])"},
        {"", R"("anchorY": -0.25)", rect + R"("anchorY": -0.25 is outside [0, 1])"},
        {"", R"("anchorX": 1e39)", rect + R"("anchorX": number 1e+39 is out of range for a float)"},
        {"", R"("anchorY": "top")", rect + R"("anchorY": expected a number, got "top")"},
        {R"("screenMatch": "stretch")", "",
         canvas + R"("screenMatch": "stretch" is not one of fit, width, height)"},
        {R"("referenceWidth": 0)", "", canvas + R"("referenceWidth": 0 is not above 0)"},
    };
    for (const Broken& test : cases) {
        const std::string errors = LoadErrors(test.canvasFields, test.rectFields);
        // Looks for the expected text within the errors, so other lines around it do no harm.
        EXPECT_NE(errors.find(test.expected), std::string::npos)
            << "expected\n  " << test.expected << "\ngot\n  " << errors;
    }
    // The counterpart to the broken cases: both ends of the anchor range and a reference size with
    // a fraction are accepted.
    EXPECT_EQ(LoadErrors(R"("screenMatch": "height", "referenceHeight": 1280.5)",
                         R"("anchorX": 0, "anchorY": 1, "stretchWidth": true)"),
              "");
}

// The descriptions are built from the registered schema, so the limits that tools show are there
// to be read without loading a scene.
TEST_F(UiLayoutAssets, ToolsSeeTheRuleInTheFieldsDescription) {
    const auto type = registry_.Find("UiRect");
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(registry_.DescribeSchema(type->FindField("anchorX")->schema), "float in [0, 1]");
    EXPECT_EQ(registry_.DescribeSchema(registry_.Find("Canvas")->FindField("screenMatch")->schema),
              "string one of fit, width, height");
}

}  // namespace
}  // namespace platform
