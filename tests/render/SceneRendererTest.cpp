/*
 * Draws small scenes and checks them from two sides: single pixels show that the right thing is in
 * the right place, and the counters in the render stats show how much was drawn and in how many
 * calls. Where a test needs the pixel of a world position it asks the camera, after giving it the
 * picture's size, so camera and renderer are also checked against each other. Immediate drawing is
 * a separate path: rectangles and text queue up and reach the framebuffer when flushed. The last
 * test opens its own OpenGL ES window instead of using the fixture.
 */
#include <gtest/gtest.h>

#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"
#include "tests/render/RenderFixture.h"

namespace platform::test {
namespace {

using SceneRendererTest = RenderTest;

// Pixel (80, 120), where the world origin lands while the camera looks straight at it.
constexpr int kCenterX = GlTest::kWidth / 2;
constexpr int kCenterY = GlTest::kHeight / 2;

TEST_F(SceneRendererTest, RedBoxIsDrawnWhereTheCameraSeesIt) {
    // Camera at z = -5 looking along +z: world +x is to the right on the screen, +y up.
    AddMesh("Box", "cube", {1.0f, 1.0f, 0.0f}, Color::Red());
    const PixelImage image = Render();
    // WorldToScreen answers in pixels of this size, with y counted from the top as in the image,
    // so its result can index the picture directly.
    camera_->SetScreenSize(kWidth, kHeight);
    const Vec3 onScreen = camera_->WorldToScreen({1.0f, 1.0f, 0.0f});
    const PixelImage::Pixel box =
        image.At(static_cast<int>(onScreen.x), static_cast<int>(onScreen.y));
    EXPECT_TRUE(Near(box, Color::Red())) << Describe(box);
    // Mirrored places show the background.
    const int mirroredX = kWidth - static_cast<int>(onScreen.x);
    // Box found in the upper right: a picture flipped in x or y would put red at one of these
    // mirrored spots.
    const int mirroredY = kHeight - static_cast<int>(onScreen.y);
    EXPECT_TRUE(Near(image.At(mirroredX, static_cast<int>(onScreen.y)), kBackground));
    EXPECT_TRUE(Near(image.At(static_cast<int>(onScreen.x), mirroredY), kBackground));
    // The unit cube at (1, 1) spans 0.5 to 1.5 on both axes, so it does not cover the centre.
    EXPECT_TRUE(Near(image.At(kCenterX, kCenterY), kBackground));
    EXPECT_EQ(stats_.instances, 1);
    EXPECT_EQ(stats_.drawCalls, 1);
}

TEST_F(SceneRendererTest, NearerMeshHidesAFartherOneDrawnAfterIt) {
    // Cubes are drawn before spheres: only the depth test keeps the far sphere behind.
    AddMesh("Near", "cube", {0.0f, 0.0f, -1.0f}, Color::Red());
    // Four times as large, so the sphere shows all round the cube although it is farther away.
    AddMesh("Far", "sphere", {0.0f, 0.0f, 2.0f}, Color::Green(), 4.0f);
    const PixelImage image = Render();
    EXPECT_TRUE(Near(image.At(kCenterX, kCenterY), Color::Red()))
        << Describe(image.At(kCenterX, kCenterY));
    // Above the cube but still on the sphere. A lower limit instead of an exact green leaves room
    // for shading.
    EXPECT_GT(image.At(kCenterX, kCenterY - 45).g, 150);  // the sphere round it
}

TEST_F(SceneRendererTest, SeeThroughColourBlendsOverWhatIsBehind) {
    // Added first although it has to be drawn last: were it drawn before the wall, there would be
    // no green behind it to blend with.
    AddMesh("Glass", "cube", {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f, 0.5f});
    AddMesh("Wall", "cube", {0.0f, 0.0f, 2.0f}, Color::Green(), 6.0f);
    const PixelImage image = Render();
    // Half red over full green: 0.5 * 1 + 0.5 * 0 for red and 0.5 * 0 + 0.5 * 1 for green, about
    // (128, 128, 0).
    EXPECT_TRUE(Near(image.At(kCenterX, kCenterY), {0.5f, 0.5f, 0.0f, 1.0f}, 4))
        << Describe(image.At(kCenterX, kCenterY));
    EXPECT_EQ(stats_.drawCalls, 2);  // the opaque cubes, then the see-through ones
}

TEST_F(SceneRendererTest, HiddenObjectsAndDisabledRenderersAreNotDrawn) {
    MeshRenderer& hidden = AddMesh("Hidden", "cube", {0.0f, 0.0f, 0.0f}, Color::Red());
    hidden.Object().SetActive(false);
    MeshRenderer& disabled = AddMesh("Disabled", "sphere", {0.0f, 1.5f, 0.0f}, Color::Green());
    disabled.enabled = false;
    // A child of an inactive parent is hidden too.
    GameObject& parent = scene_.CreateObject("Parent");
    MeshRenderer& child = AddMesh("Child", "cube", {0.0f, -1.5f, 0.0f}, Color::Red());
    // The child itself stays active; it is hidden through its parent alone.
    child.GetTransform().SetParent(&parent.GetTransform());
    parent.SetActive(false);

    const PixelImage image = Render();
    // Covers the whole picture, so it does not matter where a wrongly drawn object would appear.
    EXPECT_EQ(CountNot(image, kBackground, 0, 0, kWidth, kHeight), 0);
    EXPECT_EQ(stats_.instances, 0);

    hidden.Object().SetActive(true);
    disabled.enabled = true;
    parent.SetActive(true);
    Render();
    // Shows that all three are in view and drawable, so the zero above came from hiding them and
    // not from culling.
    EXPECT_EQ(stats_.instances, 3);
}

TEST_F(SceneRendererTest, EnemyMaterialShowsItsDimColourAwayFromTheLightAndFades) {
    // Seen from +z, the box's visible face is turned away from the default light.
    PlaceCamera({0.0f, 0.0f, 5.0f});
    MeshRenderer& enemy = AddMesh("Enemy", "cube", Vec3::Zero(), Color::White(), 2.0f);
    const Color greenMain{0.36f, 0.83f, 0.36f, 1.0f};
    const Color greenDim{0.18f, 0.55f, 0.23f, 1.0f};
    const Color redMain{0.91f, 0.29f, 0.29f, 1.0f};
    const Color redDim{0.60f, 0.14f, 0.14f, 1.0f};
    // The three dim colours get the same value, so whichever of them the shader picks for the
    // face, the expected shade is the same. The rim is white and would fail the comparison if it
    // reached the centre pixel.
    auto paint = [&](const Color& main, const Color& dim) {
        enemy.SetColor("_Color", main);
        for (const char* name : {"_ColorDim", "_ColorDimSteps", "_ColorDimCurve"})
            enemy.SetColor(name, dim);
        enemy.SetColor("_FlatRimColor", {1.0f, 1.0f, 1.0f, 1.0f});
    };
    paint(greenMain, greenDim);
    PixelImage image = Render();
    EXPECT_TRUE(Near(image.At(kCenterX, kCenterY), greenDim))
        << Describe(image.At(kCenterX, kCenterY));

    // Halfway through the fade to red: the dim colour is between the two.
    paint(LerpColor(greenMain, redMain, 0.5f), LerpColor(greenDim, redDim, 0.5f));
    // Midway between the dim colours is (0.39, 0.345, 0.185), or (99, 88, 47) in bytes. Colours
    // are set again on the same renderer, so a value kept from the first draw would show up here.
    image = Render();
    EXPECT_TRUE(Near(image.At(kCenterX, kCenterY), LerpColor(greenDim, redDim, 0.5f)))
        << Describe(image.At(kCenterX, kCenterY));

    // Seen from the lit side, the main colour shows.
    PlaceCamera({0.0f, 0.0f, -5.0f});
    paint(redMain, redDim);
    // The face towards -z is turned to the default light, so the same box now has to show `_Color`
    // and not the dim shades.
    image = Render();
    EXPECT_TRUE(Near(image.At(kCenterX, kCenterY), redMain))
        << Describe(image.At(kCenterX, kCenterY));
}

TEST_F(SceneRendererTest, EveryPrimitiveDrawsWithOneCallPerKind) {
    const char* kinds[] = {"cube", "sphere", "capsule", "cylinder", "cone", "plane"};
    // Six objects at x = -2.5 to 2.5, one unit apart; at a scale of 0.8 they leave gaps, so none
    // hides its neighbour.
    float x = -2.5f;
    for (const char* kind : kinds) {
        AddMesh(kind, kind, {x, 0.0f, 0.0f}, Color::Red(), 0.8f);
        x += 1.0f;
    }
    // The plane faces +y: tilt the camera down onto it.
    PlaceCamera({0.0f, 3.0f, -6.0f});
    const PixelImage image = Render();
    // Left beside the test program, to look at.
    Screenshot::WritePng(image, std::string(RUNNER_TEST_BINARY_DIR) + "/primitives.png");
    EXPECT_EQ(stats_.instances, 6);
    // One call for each kind of mesh, since all are opaque.
    EXPECT_EQ(stats_.drawCalls, 6);
    camera_->SetScreenSize(kWidth, kHeight);
    // Walks through the same positions again to find each object's centre on the screen.
    x = -2.5f;
    for (const char* kind : kinds) {
        const Vec3 p = camera_->WorldToScreen({x, 0.0f, 0.0f});
        const PixelImage::Pixel pixel = image.At(static_cast<int>(p.x), static_cast<int>(p.y));
        // Shading differs from shape to shape, so the limits are loose. The background has no red
        // at all, so it cannot pass for an object.
        EXPECT_GT(pixel.r, 100) << kind << " " << Describe(pixel);
        EXPECT_LT(pixel.b, 100) << kind << " " << Describe(pixel);
        x += 1.0f;
    }
}

TEST_F(SceneRendererTest, DrawCallsDoNotGrowWithTheNumberOfBoxes) {
    auto fill = [&](int count) {
        // Fills a 10 x 10 grid layer by layer, cubes and spheres in turn. Number 237 is column 7,
        // row 3, layer 2, so it sits at (1.0, -0.6, 3.0) and is a sphere. The grid has to stay in
        // view, because culled objects would be missing from the instance count.
        for (int i = 0; i < count; ++i) {
            AddMesh("Box", i % 2 == 0 ? "cube" : "sphere",
                    {(static_cast<float>(i % 10) - 4.5f) * 0.4f,
                     (static_cast<float>(i / 10 % 10) - 4.5f) * 0.4f,
                     static_cast<float>(i / 100) * 0.5f + 2.0f},
                    Color::Red(), 0.3f);
        }
    };
    fill(10);
    Render();
    // A copy, because the next Render overwrites `stats_`.
    const RenderStats few = stats_;
    // Starts again at number 0, so its first ten objects coincide with the earlier ones. That does
    // no harm, as instances are counted here and not pixels.
    fill(990);
    Render();
    EXPECT_EQ(few.instances, 10);
    EXPECT_EQ(stats_.instances, 1000);
    EXPECT_EQ(stats_.drawCalls, few.drawCalls);
    // One call for the cubes and one for the spheres, with 10 objects as with 1000.
    EXPECT_EQ(stats_.drawCalls, 2);
}

TEST_F(SceneRendererTest, ObjectsOutsideTheViewAreCulled) {
    // The camera stands at z = -5 and looks towards +z, so z = -10 is behind it.
    AddMesh("Behind", "cube", {0.0f, 0.0f, -10.0f}, Color::Red());
    AddMesh("FarLeft", "cube", {-40.0f, 0.0f, 0.0f}, Color::Red());
    AddMesh("Seen", "cube", {0.0f, 0.0f, 0.0f}, Color::Red());
    Render();
    EXPECT_EQ(stats_.instances, 1);
    // Culled objects are counted apart from the instances: 1 + 2 makes the three that were added.
    EXPECT_EQ(stats_.culled, 2);
}

TEST_F(SceneRendererTest, WorldLabelIsDrawnAtItsObjectAndNotBehindTheCamera) {
    GameObject& object = scene_.CreateObject("Label");
    object.GetTransform().SetPosition({0.0f, 1.0f, 0.0f});
    Text& label = object.AddComponent<Text>();
    label.text = "88";
    label.fontSize = 80.0f;
    label.color = Color::White();
    PixelImage image = Render();
    // Stops here when no font could be loaded, since the ink counts below would then fail for an
    // unrelated reason.
    ASSERT_EQ(renderer_->FontError(), "");
    EXPECT_EQ(stats_.labels, 1);
    camera_->SetScreenSize(kWidth, kHeight);
    const Vec3 at = camera_->WorldToScreen({0.0f, 1.0f, 0.0f});
    const int x = static_cast<int>(at.x);
    const int y = static_cast<int>(at.y);
    // Ink round the anchor, none in the lower half of the screen.
    EXPECT_GT(CountNot(image, kBackground, x - 30, y - 20, x + 30, y + 20), 40);
    // The label's object is one unit above the centre, so from row 130 down nothing may be drawn;
    // a label placed upside down would land there.
    EXPECT_EQ(CountNot(image, kBackground, 0, kCenterY + 10, kWidth, kHeight), 0);

    label.enabled = false;
    image = Render();
    EXPECT_EQ(stats_.labels, 0);
    EXPECT_EQ(CountNot(image, kBackground, 0, 0, kWidth, kHeight), 0);

    label.enabled = true;
    // Three units behind the eye. Dividing by a negative depth would mirror such a point back onto
    // the screen, so it has to be dropped before projection.
    object.GetTransform().SetPosition({0.0f, 1.0f, -8.0f});  // behind the camera
    Render();
    EXPECT_EQ(stats_.labels, 0);
}

TEST_F(SceneRendererTest, PlayingParticleSystemDrawsABurstAndAStoppedOneNothing) {
    GameObject& object = scene_.CreateObject("Effect");
    ParticleSystem& effect = object.AddComponent<ParticleSystem>();
    // A newly added system is already playing, without a call to start it.
    ASSERT_TRUE(effect.IsPlaying());
    Render();
    EXPECT_GT(stats_.particles, 0);
    // Particles are counted as instances too, and nothing else is in this scene.
    EXPECT_EQ(stats_.instances, stats_.particles);
    effect.Stop();
    Render();
    EXPECT_EQ(stats_.particles, 0);
}

TEST_F(SceneRendererTest, NoMainCameraClearsToBlackAndDrawsNoMeshes) {
    AddMesh("Box", "cube", Vec3::Zero(), Color::Red());
    // `isMain` stays true: a disabled camera does not count as the main one.
    camera_->enabled = false;
    const PixelImage image = Render();
    // Black and not kBackground, because the background colour belongs to the camera that is now
    // missing.
    EXPECT_TRUE(Near(image.At(kCenterX, kCenterY), Color::Black()));
    EXPECT_EQ(stats_.instances, 0);
}

TEST_F(SceneRendererTest, MissingFontIsReportedAndEverythingButTextStillDraws) {
    SceneRendererOptions options;
    options.gles = window_->IsGles();
    options.fontPath = "/no/such/font.ttf";
    auto created = SceneRenderer::Create(options);
    ASSERT_NE(created.renderer, nullptr) << created.error;
    // Replaces the fixture's renderer, so Render below draws with the one that has no font.
    renderer_ = std::move(created.renderer);
    EXPECT_NE(renderer_->FontError().find("/no/such/font.ttf"), std::string::npos);
    AddMesh("Box", "cube", Vec3::Zero(), Color::Red());
    scene_.CreateObject("Label").AddComponent<Text>().text = "12";
    // Queued before Render but not part of its picture; the queue is drawn by FlushImmediate,
    // which is why the rectangle is looked for in the second read-back.
    renderer_->Immediate().FillRect({0.0f, 0.0f, 20.0f, 20.0f}, Color::Green());
    renderer_->Immediate().Text("Paused", 80.0f, 120.0f, 30.0f, Color::White());
    const PixelImage image = Render();
    renderer_->FlushImmediate(kWidth, kHeight);
    const PixelImage overlaid = Screenshot::ReadFramebuffer(kWidth, kHeight);
    EXPECT_TRUE(Near(image.At(kCenterX, kCenterY), Color::Red()));
    EXPECT_TRUE(Near(overlaid.At(10, 10), Color::Green()));
    // The white text was queued over this very spot, so red shows that it was left out while the
    // rectangle was still drawn.
    EXPECT_TRUE(Near(overlaid.At(kCenterX, kCenterY), Color::Red()));
}

TEST_F(SceneRendererTest, ImmediateRectsAndTextDrawAboveTheScene) {
    AddMesh("Box", "cube", Vec3::Zero(), Color::Red(), 3.0f);
    renderer_->Draw(scene_, kWidth, kHeight);
    Immediate2D& overlay = renderer_->Immediate();
    // A bar across the top 40 rows; half black over a blue of 0.2 leaves 0.1, about 26 in bytes.
    overlay.FillRect({0.0f, 0.0f, static_cast<float>(kWidth), 40.0f}, {0.0f, 0.0f, 0.0f, 0.5f});
    overlay.Text("Paused", kCenterX, kCenterY, 30.0f, Color::White());
    EXPECT_GT(overlay.MeasureText("Paused", 30.0f), 30.0f);
    // The flush returns its number of draw calls. Sharing one is possible because the font atlas
    // has a solid texel from which plain rectangles can be filled.
    EXPECT_EQ(renderer_->FlushImmediate(kWidth, kHeight), 1);  // rect and text share a call
    const PixelImage image = Screenshot::ReadFramebuffer(kWidth, kHeight);
    // Half-transparent black over the background.
    EXPECT_TRUE(Near(image.At(5, 5), {0.0f, 0.0f, 0.1f, 1.0f}, 4)) << Describe(image.At(5, 5));
    // The large red box is behind the middle, so pixels in this 80 x 30 patch that are not red are
    // taken as the text.
    EXPECT_GT(
        CountNot(image, Color::Red(), kCenterX - 40, kCenterY - 15, kCenterX + 40, kCenterY + 15),
        40);
    // Flushed means gone: the next flush draws nothing.
    EXPECT_EQ(renderer_->FlushImmediate(kWidth, kHeight), 0);
}

TEST(SceneRendererGlesTest, ShadersBuildAndDrawUnderOpenGlEs) {
    GlWindowOptions options;
    options.width = 64;
    options.height = 64;
    options.hidden = true;
    options.glesOnly = true;
    // Kept in a local for the whole test: the renderer is declared later and so is destroyed
    // first, while the context still exists.
    auto opened = GlWindow::Open(options);
    if (!opened.window)
        GTEST_SKIP() << opened.error;
    SceneRendererOptions rendererOptions;
    rendererOptions.gles = true;
    auto created = SceneRenderer::Create(rendererOptions);
    ASSERT_NE(created.renderer, nullptr) << created.error;
    Scene scene;
    GameObject& eye = scene.CreateObject("Camera");
    eye.GetTransform().SetPosition({0.0f, 0.0f, -5.0f});
    eye.AddComponent<Camera>().isMain = true;
    GameObject& box = scene.CreateObject("Box");
    // The mesh name is left at its default, which has to draw something solid for the centre pixel
    // to be red.
    box.AddComponent<MeshRenderer>().color = Color::Red();
    GameObject& label = scene.CreateObject("Label");
    // Two units up, so the label does not cover the centre pixel read below.
    label.GetTransform().SetPosition({0.0f, 2.0f, 0.0f});
    label.AddComponent<Text>().text = "1";
    const RenderStats stats = created.renderer->Draw(scene, 64, 64);
    // Text goes through a shader of its own kind of input, so the label makes sure that drawing it
    // works under OpenGL ES too.
    EXPECT_EQ(stats.labels, 1);
    const PixelImage image = Screenshot::ReadFramebuffer(64, 64);
    EXPECT_GT(image.At(32, 32).r, 200);
    scene.Clear();
}

}  // namespace
}  // namespace platform::test
