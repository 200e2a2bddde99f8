/*
 * Gives render tests a renderer in a hidden window and a scene that starts with just a main camera
 * on a dark blue background. A test adds meshes, calls Render, which draws the scene and returns
 * the pixels, and then compares colours or reads the counters left in `stats_`. SetUp builds on
 * the window made by the base fixture, and the scene is emptied after each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/math/Quat.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Camera.h"
#include "platform/ui/MeshRenderer.h"
#include "tests/render/GlTestWindow.h"

namespace platform::test {

// A renderer in a hidden window, a scene with a main camera, and read-back helpers.
class RenderTest : public GlTest {
  protected:
    static constexpr Color kBackground{0.0f, 0.0f, 0.2f, 1.0f};

    void SetUp() override {
        GlTest::SetUp();
        // GTEST_SKIP in the base returns from the base's SetUp only, so without this check
        // `window_` would be dereferenced while null.
        if (IsSkipped())
            return;
        SceneRendererOptions options;
        options.gles = window_->IsGles();
        options.assetsRoot = RUNNER_TEST_ASSETS_DIR;
        auto created = SceneRenderer::Create(options);
        ASSERT_NE(created.renderer, nullptr) << created.error;
        renderer_ = std::move(created.renderer);
        GameObject& eye = scene_.CreateObject("Camera");
        // Unrotated, the camera looks along +z, so the origin is five units in front of it.
        eye.GetTransform().SetPosition({0.0f, 0.0f, -5.0f});
        camera_ = &eye.AddComponent<Camera>();
        camera_->isMain = true;
        camera_->backgroundColor = kBackground;
    }
    // Also runs after a skipped SetUp, when the scene is simply empty.
    void TearDown() override { scene_.Clear(); }

    // Looks at the origin from `position`.
    void PlaceCamera(const Vec3& position) {
        Transform& t = camera_->GetTransform();
        t.SetPosition(position);
        // The direction is target minus eye: from (0, 0, 5) it is (0, 0, -5). `position` must not
        // be the origin, which would leave no direction.
        t.SetRotation(Quat::LookRotation(Vec3::Zero() - position));
    }

    MeshRenderer& AddMesh(const char* name, const char* mesh, const Vec3& position,
                          const Color& color, float scale = 1.0f) {
        GameObject& object = scene_.CreateObject(name);
        object.GetTransform().SetPosition(position);
        object.GetTransform().SetLocalScale(Vec3::Uniform(scale));
        MeshRenderer& renderer = object.AddComponent<MeshRenderer>();
        renderer.mesh = mesh;
        renderer.color = color;
        return renderer;
    }

    PixelImage Render() {
        stats_ = renderer_->Draw(scene_, kWidth, kHeight);
        return Screenshot::ReadFramebuffer(kWidth, kHeight);
    }

    static bool Near(PixelImage::Pixel p, const Color& c, int tolerance = 3) {
        auto close = [&](std::uint8_t value, float expected) {
            // Expected values are rounded to bytes first: a blue of 0.2 becomes 51, and 48 to 54
            // pass. Alpha is not compared.
            return std::abs(static_cast<int>(value) - static_cast<int>(expected * 255.0f + 0.5f)) <=
                   tolerance;
        };
        return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
    }
    static std::string Describe(PixelImage::Pixel p) {
        return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) +
               ")";
    }
    // Pixels inside [x0, x1) x [y0, y1) that differ from the background.
    static int CountNot(const PixelImage& image, const Color& color, int x0, int y0, int x1,
                        int y1) {
        // Compares with the colour passed in, which need not be the background, and with a wider
        // tolerance of 8 so that slight rounding is not counted as ink.
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                count += Near(image.At(x, y), color, 8) ? 0 : 1;
        }
        return count;
    }

    Scene scene_;
    // Belongs to the scene, so it is valid until TearDown clears it.
    Camera* camera_ = nullptr;
    // Destroyed before `window_`, which is in the base class, so the GL context still exists when
    // the renderer goes.
    std::unique_ptr<SceneRenderer> renderer_;
    RenderStats stats_;
};

}  // namespace platform::test
