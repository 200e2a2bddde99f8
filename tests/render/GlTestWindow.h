#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/render/GlWindow.h"

namespace platform::test {

// A hidden window with a current GL context for a test; the test is skipped when none can be
// made (no GL driver on the machine).
class GlTest : public ::testing::Test {
  public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 240;

  protected:
    GlTest() = default;
    // A window of another size, for a test fixture built on this one.
    GlTest(int width, int height) : width_(width), height_(height) {}

    void SetUp() override {
        GlWindowOptions options;
        options.width = width_;
        options.height = height_;
        options.hidden = true;
        options.vsync = false;
        options.highDpi = false;
        auto opened = GlWindow::Open(options);
        if (!opened.window)
            GTEST_SKIP() << "no GL context: " << opened.error;
        window_ = std::move(opened.window);
    }

    std::unique_ptr<GlWindow> window_;

  private:
    int width_ = kWidth;
    int height_ = kHeight;
};

}  // namespace platform::test
