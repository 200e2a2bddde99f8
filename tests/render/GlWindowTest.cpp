/*
 * Checks that a hidden window comes up at the asked size with a working GL context, and that
 * failures to open one come back as text in the result. The main test sends one known picture down
 * the whole path: cleared with GL, read back into a PixelImage, written as PNG and decoded again
 * by another library. Rows change direction on the way, because GL counts them from the bottom and
 * the image from the top, so the picture is deliberately different at its two ends.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/render/Screenshot.h"
#include "tests/render/GlTestWindow.h"

namespace platform::test {
namespace {

using GlWindowTest = GlTest;

TEST_F(GlWindowTest, DrawableMatchesTheAskedSizeAndTheContextClears) {
    const WindowExtent drawable = window_->DrawableSize();
    EXPECT_EQ(drawable.width, kWidth);
    EXPECT_EQ(drawable.height, kHeight);
    EXPECT_EQ(window_->WindowSize().width, kWidth);
    EXPECT_NE(window_->Context(), nullptr);

    glViewport(0, 0, kWidth, kHeight);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The top rows green: a flipped read-back would show them at the bottom.
    glEnable(GL_SCISSOR_TEST);
    // GL's y starts at the bottom edge, so 240 - 10 = 230 is where the top ten rows begin. glClear
    // respects the scissor box, which leaves the other 230 rows red.
    glScissor(0, kHeight - 10, kWidth, 10);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const PixelImage image = Screenshot::ReadFramebuffer(kWidth, kHeight);
    ASSERT_EQ(image.rgba.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    // Row 2 lies in the green band and row 238 in the red part; swapped results here mean the
    // read-back is upside down.
    EXPECT_EQ(image.At(5, 2).g, 255);
    EXPECT_EQ(image.At(5, 2).r, 0);
    EXPECT_EQ(image.At(5, kHeight - 2).r, 255);
    EXPECT_EQ(image.At(5, kHeight - 2).g, 0);
    EXPECT_EQ(image.At(-1, 0).a, 0);  // outside reads as nothing, not out of bounds

    const std::string path =
        (std::filesystem::path(RUNNER_TEST_BINARY_DIR) / "window_test_shot.png").string();
    ASSERT_EQ(Screenshot::WritePng(image, path), "");
    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb_image deliver four bytes per pixel whatever the file holds, which the
    // index below relies on.
    unsigned char* loaded = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    // (2 * 160 + 5) * 4 + 1 = 1301 is the green byte of pixel (5, 2), the one already checked in
    // memory.
    EXPECT_EQ(loaded[(2 * kWidth + 5) * 4 + 1], 255);  // top row still green in the file
    stbi_image_free(loaded);
}

TEST(GlWindowOpenTest, OpenGlEsContextCanBeAskedFor) {
    GlWindowOptions options;
    options.hidden = true;
    options.glesOnly = true;
    auto opened = GlWindow::Open(options);
    if (!opened.window)
        GTEST_SKIP() << opened.error;
    EXPECT_TRUE(opened.window->IsGles());
}

TEST(ScreenshotTest, BadPicturesAndPathsAreErrorsThatNameTheFile) {
    EXPECT_NE(Screenshot::WritePng(PixelImage{}, "x.png").find("x.png"), std::string::npos);
    // A 2 x 2 RGBA picture needs 16 bytes; this one has 3.
    PixelImage wrongSize{2, 2, std::vector<std::uint8_t>(3)};
    EXPECT_NE(Screenshot::WritePng(wrongSize, "y.png").find("y.png"), std::string::npos);
    // Valid in itself, so only the path can make this write fail.
    PixelImage ok{1, 1, std::vector<std::uint8_t>(4, 255)};
    const std::string missing = "/nonexistent-folder/z.png";
    EXPECT_NE(Screenshot::WritePng(ok, missing).find(missing), std::string::npos);
}

TEST(GlWindowOpenTest, NoUsableVideoDriverIsAnErrorNotACrash) {
    const char* before = std::getenv("SDL_VIDEODRIVER");
    // Copied because setenv may invalidate the pointer getenv returned. Afterwards `before` is
    // only compared with null, which tells an unset variable from an empty one.
    const std::string saved = before != nullptr ? before : "";
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    auto opened = GlWindow::Open({});
    if (before != nullptr)
        ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
    // Checked after the variable is restored, so a failure here cannot leave the bad driver name
    // to later tests.
    EXPECT_EQ(opened.window, nullptr);
    EXPECT_NE(opened.error.find("SDL"), std::string::npos) << opened.error;

    GlWindowOptions zero;
    zero.width = 0;
    EXPECT_NE(GlWindow::Open(zero).error.find("size"), std::string::npos);
}

}  // namespace
}  // namespace platform::test
