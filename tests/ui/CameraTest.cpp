#include <gtest/gtest.h>

#include "platform/scene/Scene.h"
#include "platform/ui/Camera.h"

namespace platform {
namespace {

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class UiCamera : public ::testing::Test {
  protected:
    Camera& MakeCamera(const char* name, const Vec3& position, const Quat& rotation) {
        GameObject& object = scene.CreateObject(name);
        object.GetTransform().SetPosition(position);
        object.GetTransform().SetRotation(rotation);
        return object.AddComponent<Camera>();
    }
    Scene scene;
};

TEST_F(UiCamera, ScreenAndWorldRoundTripForAMovedRotatedCamera) {
    // Parented, so the world placement comes through a chain, and scaled, which must not count.
    GameObject& rig = scene.CreateObject("rig");
    rig.GetTransform().SetLocalPlacement({3, -2, 7}, Quat::Euler(0, 35, 0), Vec3::Uniform(2));
    GameObject& holder = scene.CreateObject("camera", &rig.GetTransform());
    holder.GetTransform().SetLocalPlacement({1, 4, -6}, Quat::Euler(25, 0, 10), Vec3::One());
    Camera& camera = holder.AddComponent<Camera>();
    camera.fieldOfView = 50;
    camera.SetScreenSize(720, 1280);

    const Vec3 screenPoints[] = {
        {360, 640, 10}, {0, 0, 1}, {720, 1280, 25}, {100.5f, 1100, 3.5f}, {700, 20, 0.5f}};
    for (const Vec3& screen : screenPoints) {
        const Vec3 world = camera.ScreenToWorld(screen);
        ExpectNear(camera.WorldToScreen(world), screen, 2e-3f);
    }
    const Vec3 worldPoints[] = {{0, 0, 0}, {10, 3, 40}, {-5, 1, 12}};
    for (const Vec3& world : worldPoints) {
        ExpectNear(camera.ScreenToWorld(camera.WorldToScreen(world)), world, 2e-3f);
    }
}

TEST_F(UiCamera, ScreenOriginIsTopLeftAndDepthRunsAlongForward) {
    // Looking down +x: forward is +x, screen right is -z, screen up stays +y.
    Camera& camera = MakeCamera("cam", {0, 1, 0}, Quat::Euler(0, 90, 0));
    camera.fieldOfView = 90;  // half height at depth d is d
    camera.SetScreenSize(1000, 1000);

    ExpectNear(camera.ScreenToWorld({500, 500, 4}), {4, 1, 0}, 1e-4f);
    ExpectNear(camera.ScreenToWorld({500, 0, 4}), {4, 5, 0}, 1e-4f);      // top edge
    ExpectNear(camera.ScreenToWorld({1000, 500, 4}), {4, 1, -4}, 1e-4f);  // right edge
    // A point behind the camera reports a negative depth.
    EXPECT_LT(camera.WorldToScreen({-3, 1, 0}).z, 0.0f);
}

TEST_F(UiCamera, MainIsTheFirstActiveEnabledCameraFlaggedMain) {
    EXPECT_EQ(Camera::Main(scene), nullptr);
    Camera& unflagged = MakeCamera("plain", {}, {});
    Camera& hidden = MakeCamera("hidden", {}, {});
    hidden.isMain = true;
    hidden.Object().SetActive(false);
    Camera& main = MakeCamera("main", {}, {});
    main.isMain = true;
    (void)unflagged;
    EXPECT_EQ(Camera::Main(scene), &main);

    // Another scene's main camera is not this scene's.
    Scene other;
    EXPECT_EQ(Camera::Main(other), nullptr);

    main.enabled = false;
    EXPECT_EQ(Camera::Main(scene), nullptr);
    hidden.Object().SetActive(true);
    EXPECT_EQ(Camera::Main(scene), &hidden);
    scene.Destroy(hidden.Object());
    scene.FlushDestroyed();
    EXPECT_EQ(Camera::Main(scene), nullptr);
}

}  // namespace
}  // namespace platform
