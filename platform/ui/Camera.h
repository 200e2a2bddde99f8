#pragma once

#include "platform/math/Color.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Component.h"

namespace platform {

class Scene;

// A perspective camera looking along its object's +z with +y up (the object's world position
// and rotation; its scale is ignored).
//
// Screen coordinates are pixels with the origin at the top-left corner of the screen, x to the
// right and y downwards: the same convention as fingers and UiRect. A screen point carries a
// depth in z: world units in front of the camera, along its forward axis.
class Camera : public Component {
  public:
    float fieldOfView = 60.0f;   // vertical, degrees; used clamped to [0.01, 179]
    float nearClipPlane = 0.3f;  // world units
    float farClipPlane = 1000.0f;
    // The scene's main camera is the first created camera with this flag whose object is
    // active in the hierarchy and which is enabled.
    bool isMain = false;
    bool enabled = true;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    // Pixels; values below 1 count as 1. Headless runs keep the portrait phone default, the
    // windowed game sets the window's size.
    int screenWidth = 1080;
    int screenHeight = 1920;

    template <class D>
    static void Describe(D& d) {
        d.Field("fieldOfView", &Camera::fieldOfView);
        d.Field("nearClipPlane", &Camera::nearClipPlane);
        d.Field("farClipPlane", &Camera::farClipPlane);
        d.Field("isMain", &Camera::isMain);
        d.Field("enabled", &Camera::enabled);
        d.Field("backgroundColor", &Camera::backgroundColor);
    }

    Camera() = default;
    ~Camera() override;

    // The main camera of `scene` (see isMain), or null.
    static Camera* Main(const Scene& scene);

    void SetScreenSize(int width, int height) {
        screenWidth = width;
        screenHeight = height;
    }
    float Aspect() const;

    // The world point seen at screen pixel (x, y) at `screen.z` world units in front of the
    // camera.
    Vec3 ScreenToWorld(const Vec3& screen) const;
    // The inverse: (x pixels, y pixels, depth in front of the camera). A point behind the camera
    // gets a negative depth (its x and y are mirrored and must not be drawn); a point in the
    // camera's own plane is projected as if it were a hair in front of it.
    Vec3 WorldToScreen(const Vec3& world) const;

    void Created() override;

  private:
    float TanHalfFov() const;
    bool registered_ = false;
};

}  // namespace platform
