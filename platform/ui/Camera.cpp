/*
 * Converts between screen pixels and world points and finds a scene's main camera. Created puts
 * the camera in one process-wide list, Main scans it in creation order, and the destructor takes
 * the camera out. Both conversions share the same aspect and half-angle tangent, so they mirror
 * each other.
 */
#include "platform/ui/Camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/math/FloatMath.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {
namespace {

// Cameras are few, and the main one is looked up often, so they list themselves instead of
// being searched for in the tree. Only the main thread touches scenes, and so this list.
std::vector<Camera*>& AllCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

constexpr float kMinDepth = 1e-6f;

}  // namespace

Camera::~Camera() {
    if (!registered_)
        return;
    auto& cameras = AllCameras();
    // registered_ guarantees the find succeeds; erase keeps the remaining order, on which Main's
    // choice of the first match depends.
    cameras.erase(std::find(cameras.begin(), cameras.end(), this));
}

void Camera::Created() {
    // A second entry would outlive the camera, since the destructor removes just one.
    if (registered_)
        return;
    AllCameras().push_back(this);
    registered_ = true;
}

Camera* Camera::Main(const Scene& scene) {
    for (Camera* camera : AllCameras()) {
        // The list spans scenes, hence the scene comparison.
        if (camera->isMain && camera->enabled && &camera->GetScene() == &scene &&
            camera->Object().ActiveInHierarchy()) {
            return camera;
        }
    }
    return nullptr;
}

float Camera::Aspect() const {
    return static_cast<float>(std::max(screenWidth, 1)) /
           static_cast<float>(std::max(screenHeight, 1));
}

float Camera::TanHalfFov() const {
    const float degrees = std::clamp(fieldOfView, 0.01f, 179.0f);
    // Half the angle in radians: 60 degrees gives pi/6, tangent about 0.577. The clamp keeps the
    // result positive and finite.
    return Tan(degrees * std::numbers::pi_v<float> / 360.0f);
}

Vec3 Camera::ScreenToWorld(const Vec3& screen) const {
    const auto width = static_cast<float>(std::max(screenWidth, 1));
    const auto height = static_cast<float>(std::max(screenHeight, 1));
    // Normalised device coordinates: -1..1, y up.
    const float ndcX = screen.x / width * 2.0f - 1.0f;
    const float ndcY = 1.0f - screen.y / height * 2.0f;
    const float halfHeight = TanHalfFov() * screen.z;
    const Vec3 local{ndcX * halfHeight * Aspect(), ndcY * halfHeight, screen.z};
    const Transform& transform = GetTransform();
    return transform.Position() + transform.Rotation().Rotate(local);
}

Vec3 Camera::WorldToScreen(const Vec3& world) const {
    const Transform& transform = GetTransform();
    const Vec3 local = transform.Rotation().Conjugate().Rotate(world - transform.Position());
    const float depth = local.z;
    // Avoids dividing by zero near the camera plane; the returned z is still the unmodified depth.
    const float divisor = std::fabs(depth) < kMinDepth ? kMinDepth : depth;
    const float halfHeight = TanHalfFov() * divisor;
    const float ndcX = local.x / (halfHeight * Aspect());
    const float ndcY = local.y / halfHeight;
    const auto width = static_cast<float>(std::max(screenWidth, 1));
    const auto height = static_cast<float>(std::max(screenHeight, 1));
    return {(ndcX + 1.0f) * 0.5f * width, (1.0f - ndcY) * 0.5f * height, depth};
}

}  // namespace platform
