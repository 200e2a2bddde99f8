/*
 * Checks the developer overlay by what it leaves on a real framebuffer. The fixture builds the
 * overlay on a test window, gives it a small scene, an in-memory store and a made-up frame
 * profile, then draws over black and reads the pixels back, so any lit pixel came from the
 * overlay. Drawing also feeds the overlay's profile history, so the number of draws made so far
 * matters to the size checks. The last test needs no window and covers an overlay that could not
 * be set up.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop/DevControls.h"
#include "platform/loop/FrameProfile.h"
#include "platform/render/DevOverlay.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/store/SettingsStore.h"
#include "tests/render/GlTestWindow.h"

namespace platform::test {
namespace {

class DevOverlayTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // lines below would go on to use the window.
        if (IsSkipped())
            return;
        if (window_->IsGles())
            GTEST_SKIP() << "the overlay needs desktop OpenGL";
        overlay_ = std::make_unique<DevOverlay>(window_->Window(), window_->Context(),
                                                "#version 330 core");
        ASSERT_TRUE(overlay_->Available()) << overlay_->Problem();
        GameObject& root = scene_.CreateObject("Level");
        scene_.CreateObject("Enemy", &root.GetTransform());
        overlay_->Select(&root);
        store_->SetInt("CurrentLevel", 3);
        store_->SetString("OpenItems", "0,4");
    }
    // GoogleTest calls this after a skipped SetUp too, when overlay_ is still null. The overlay
    // goes before the scene that holds its selected object.
    void TearDown() override {
        overlay_.reset();
        scene_.Clear();
    }

    // Draws one frame over a black screen and counts the pixels that are not black.
    int DrawAndCountLitPixels() {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Gives successive frames different timings: at frame 4, physics takes 1,040,000 ns and
        // the total is 2,080,000 ns.
        ++profile_.frame;
        profile_.physicsNs = 1'000'000 + profile_.frame * 10'000;
        profile_.totalNs = 2 * profile_.physicsNs;
        overlay_->Draw(scene_, profile_, *store_, controls_);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth * kHeight * 4));
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int lit = 0;
        // Steps over four bytes a pixel and leaves out alpha, which the clear sets to 1 and which
        // would make a black pixel count as lit.
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
        return lit;
    }

    static SDL_Event F3(bool repeat = false) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_F3;
        event.key.repeat = repeat ? 1 : 0;
        return event;
    }

    Scene scene_;
    std::unique_ptr<SettingsStore> store_ = SettingsStore::OpenInMemory();
    FrameProfile profile_;
    DevControls controls_;
    std::unique_ptr<DevOverlay> overlay_;
};

TEST_F(DevOverlayTest, F3ShowsItOverTheFrameAndHidesItAgain) {
    EXPECT_FALSE(overlay_->Visible());
    EXPECT_EQ(DrawAndCountLitPixels(), 0);      // off by default: nothing drawn
    EXPECT_EQ(overlay_->History().Size(), 1u);  // but the profile is kept

    EXPECT_TRUE(overlay_->HandleEvent(F3()));
    EXPECT_TRUE(overlay_->Visible());
    // ImGui lays a window out over its first frames; by the third it is drawn in full.
    DrawAndCountLitPixels();
    DrawAndCountLitPixels();
    // More than a twentieth of the window must be lit, so a few stray pixels do not pass for a
    // drawn overlay.
    EXPECT_GT(DrawAndCountLitPixels(), kWidth * kHeight / 20);
    // One hidden draw and three visible ones.
    EXPECT_EQ(overlay_->History().Size(), 4u);

    EXPECT_TRUE(overlay_->HandleEvent(F3(true)));  // a held key repeats: no toggle
    EXPECT_TRUE(overlay_->Visible());
    EXPECT_TRUE(overlay_->HandleEvent(F3()));
    EXPECT_FALSE(overlay_->Visible());
    EXPECT_EQ(DrawAndCountLitPixels(), 0);

    SDL_Event other{};
    other.type = SDL_KEYDOWN;
    other.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_FALSE(overlay_->HandleEvent(other));  // hidden: the game gets every other event
}

TEST_F(DevOverlayTest, ASelectionThatIsDestroyedReadsAsNone) {
    overlay_->SetVisible(true);
    DrawAndCountLitPixels();
    // Has to stop the test on null, as the next line dereferences the selection.
    ASSERT_NE(overlay_->Selected(), nullptr);
    scene_.Destroy(*overlay_->Selected());
    scene_.FlushDestroyed();
    EXPECT_EQ(overlay_->Selected(), nullptr);
    EXPECT_GT(DrawAndCountLitPixels(), 0);
}

TEST(DevOverlayUnavailable, WithoutADesktopContextItStaysOffAndTakesNoEvent) {
    // Neither is touched: the overlay gives up before it uses the window or the context.
    int stand = 0;
    auto* window = reinterpret_cast<SDL_Window*>(&stand);
    struct Case {
        SDL_Window* window;
        void* context;
        const char* glsl;
        const char* problem;
    };
    // The first case has non-null pointers, so only its ES version string can cause the refusal;
    // the second has a desktop version string, so the null window must.
    for (const Case& test : {Case{window, &stand, "#version 300 es", "OpenGL ES"},
                             Case{nullptr, nullptr, "#version 330 core", "no window"}}) {
        DevOverlay overlay(test.window, test.context, test.glsl);
        EXPECT_FALSE(overlay.Available());
        EXPECT_NE(overlay.Problem().find(test.problem), std::string::npos) << overlay.Problem();
        SDL_Event f3{};
        f3.type = SDL_KEYDOWN;
        f3.key.keysym.sym = SDLK_F3;
        EXPECT_FALSE(overlay.HandleEvent(f3));
        // Asking for it to be shown must not override being unavailable.
        overlay.SetVisible(true);
        EXPECT_FALSE(overlay.Visible());
    }
}

}  // namespace
}  // namespace platform::test
