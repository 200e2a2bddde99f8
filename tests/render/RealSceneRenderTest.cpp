// The game's main scene with a level, loaded through the engine and drawn: what a player sees
// must be in the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "flow/LevelListOverride.h"
#include "flow/RegisterGameComponents.h"
#include "platform/assets/AssetLoader.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Camera.h"
#include "platform/ui/MeshRenderer.h"
#include "tests/render/GlTestWindow.h"

namespace platform::test {
namespace {

// The phone-sized window of the game.
class RealSceneRenderTest : public GlTest {
  protected:
    // These hide the constants of the same name in GlTest, so the tests of this fixture get 540 x
    // 960 from kWidth and kHeight. The constructor passes them on, or the window would stay at the
    // base's 160 x 240.
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;

    RealSceneRenderTest() : GlTest(kWidth, kHeight) {}
};

// Pixels whose colour is clearly one hue: green or red dominant.
int CountDominant(const PixelImage& image, int channel) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const PixelImage::Pixel p = image.At(x, y);
            const int values[3] = {p.r, p.g, p.b};
            // The two remaining channels, wrapping round: for green (1) they are blue (2) and red
            // (0).
            const int other1 = values[(channel + 1) % 3];
            const int other2 = values[(channel + 2) % 3];
            // Bright enough and well ahead of both others. (93, 211, 93) counts as green since 211
            // is above 93 + 60, while white and grey never count because their channels are equal.
            count += values[channel] > 120 && values[channel] > other1 + 60 &&
                             values[channel] > other2 + 60
                         ? 1
                         : 0;
        }
    }
    return count;
}

// Draws the same scene twice, first as the menu and then one second into a run, and checks the
// renderer's counters as well as the colours in the second picture.
TEST_F(RealSceneRenderTest, RunInProgressShowsEnemiesLabelsAndTheTopBar) {
    EngineOptions options;
    options.runtime.headlessFrameSeconds = 1.0 / 60.0;
    options.assetsFolder = RUNNER_TEST_ASSETS_DIR;
    options.storePath = ":memory:";
    Engine engine(options);
    RegisterGameComponents(engine.Registry());
    LevelListOverride levels;
    levels.levelPaths = {"Levels/RedRush.json"};
    // Handed over before the scene is instantiated, so its objects see this level list from the
    // start.
    engine.GetScene().Services().Provide(&levels);
    const AssetResult scene = engine.Assets().LoadBlocking("Scenes/Main.json");
    ASSERT_TRUE(scene) << scene.ErrorText();
    engine.GetScene().Instantiate(*scene.prefab);
    engine.StepFrame();

    SceneRendererOptions rendererOptions;
    rendererOptions.gles = window_->IsGles();
    rendererOptions.assetsRoot = RUNNER_TEST_ASSETS_DIR;
    auto created = SceneRenderer::Create(rendererOptions);
    ASSERT_NE(created.renderer, nullptr) << created.error;
    SceneRenderer& renderer = *created.renderer;
    Camera* camera = Camera::Main(engine.GetScene());
    ASSERT_NE(camera, nullptr);
    camera->SetScreenSize(kWidth, kHeight);

    const RenderStats menu = renderer.Draw(engine.GetScene(), kWidth, kHeight);
    // Kept for looking at; the menu checks use the counters, not the pixels.
    Screenshot::Save(kWidth, kHeight, std::string(RUNNER_TEST_BINARY_DIR) + "/real_menu.png");
    EXPECT_GT(menu.uiElements, 0);
    EXPECT_GT(menu.instances, 10);

    // One frame with the stick pushed, then the stick is centred and a press goes down that is not
    // lifted here. The 60 frames after it, at 1/60 s each, make one second of play.
    engine.Script().SetJoystick(0.0f, 1.0f);
    engine.StepFrame();
    engine.Script().SetJoystick(0.0f, 0.0f);
    engine.Script().Down(540.0f, 1500.0f);
    for (int i = 0; i < 60; ++i)
        engine.StepFrame();
    const RenderStats run = renderer.Draw(engine.GetScene(), kWidth, kHeight);
    // Has to follow the draw directly, as it reads whatever the framebuffer holds at that moment.
    const PixelImage shot = Screenshot::ReadFramebuffer(kWidth, kHeight);
    Screenshot::WritePng(shot, std::string(RUNNER_TEST_BINARY_DIR) + "/real_run.png");
    EXPECT_GT(run.labels, 0);
    EXPECT_GT(run.uiElements, 0);
    // A ceiling on batching: if meshes or labels began to cost a call each, a full level would go
    // past it.
    EXPECT_LE(run.drawCalls, 16);
    // 200 of 518400 pixels is under 0.04 percent, so a few enemies in the distance are enough, but
    // stray pixels are not.
    EXPECT_GT(CountDominant(shot, 1), 200) << "no green enemies";
    EXPECT_GT(CountDominant(shot, 0), 200) << "no red enemies";
    // Done while the level list and renderer are alive; both are destroyed before the engine that
    // holds the scene.
    engine.GetScene().Clear();
}

// The character's figure, measured from its meshes (unit meshes centred on their objects): it
// stands on the ground and its head reaches the hat holder, so a worn hat sits on the head.
TEST(RealSceneLooks, TheCharacterStandsOnTheGroundWithItsHeadUnderTheHat) {
    // No window or renderer is needed: the figure is measured from transforms alone, so this test
    // also runs on machines without GL.
    EngineOptions options;
    options.runtime.headlessFrameSeconds = 1.0 / 60.0;
    options.assetsFolder = RUNNER_TEST_ASSETS_DIR;
    options.storePath = ":memory:";
    Engine engine(options);
    RegisterGameComponents(engine.Registry());
    const AssetResult scene = engine.Assets().LoadBlocking("Scenes/Main.json");
    ASSERT_TRUE(scene) << scene.ErrorText();
    engine.GetScene().Instantiate(*scene.prefab);
    engine.StepFrame();
    GameObject* player = engine.GetScene().FindByPath("Main/Player");
    GameObject* holder = engine.GetScene().FindByPath("Main/Player/Model/HatHolder");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(holder, nullptr);
    // Without a hat the check of the head against the holder would say nothing about how one is
    // worn, so the test stops here.
    ASSERT_FALSE(holder->GetTransform().Children().empty()) << "no hat worn";

    const float ground = player->GetTransform().Position().y;
    // Start values beyond any real height, so the first part measured replaces both.
    float lowest = 1e9f;
    float highest = -1e9f;
    int parts = 0;
    for (const MeshRenderer* mesh : engine.GetScene()
                                        .FindByPath("Main/Player/Model")
                                        ->GetComponentsInChildren<MeshRenderer>()) {
        const Transform& t = mesh->GetTransform();
        // Parts of the hat would raise `highest` above the head and spoil the comparison below.
        if (t.IsChildOf(holder->GetTransform()))
            continue;  // the hat itself
        // A unit mesh reaches 0.5 to each side of its centre, so a part at height 1.0 with a y
        // scale of 0.6 spans 0.7 to 1.3. The absolute value keeps a mirrored, negative scale from
        // swapping top and bottom.
        const float half = 0.5f * std::fabs(t.LossyScale().y);
        lowest = std::min(lowest, t.Position().y - half);
        highest = std::max(highest, t.Position().y + half);
        ++parts;
    }
    EXPECT_GE(parts, 4) << "a figure, not a bare shape";
    EXPECT_NEAR(lowest, ground, 0.05f) << "the feet are not on the ground";
    const float holderY = holder->GetTransform().Position().y;
    // The allowed range is lopsided: a head may reach well into a hat, but even a small gap below
    // it shows. With the holder at 1.5 the top of the head must lie between 1.48 and 1.7.
    EXPECT_GE(highest, holderY - 0.02f) << "the hat floats above the head";
    EXPECT_LE(highest, holderY + 0.2f) << "the head pokes through the hat";
    engine.GetScene().Clear();
}

}  // namespace
}  // namespace platform::test
