#include "player/CameraUpToHealth.h"

#include <algorithm>

void CameraUpToHealth::Created() {
    RegisterInstance();
}

void CameraUpToHealth::FirstFrame() {
    fromOffset = platform::Vec3::Zero();
    currentOffset = platform::Vec3::Zero();
}

void CameraUpToHealth::ChangeUpPosition(std::int32_t health) {
    fromOffset = currentOffset;
    const float h = static_cast<float>(health);
    const float y = std::max(std::min(upYPerOne * h, maxY), 0.0f);
    const float z = std::min(std::max(upZPerOne * h, maxZ), 0.0f);
    toOffset = {0.0f, y, z};
    upTimer = 0.0f;
}

void CameraUpToHealth::LateTick(float deltaSeconds) {
    if (upTimer > upDuration)
        return;
    // The fraction uses the timer before this frame's increment: the rig may stop up to one
    // frame short of toOffset, and the next move starts from there.
    currentOffset = platform::Lerp(fromOffset, toOffset, upTimer / upDuration);
    GetTransform().SetLocalPosition(currentOffset);
    upTimer += deltaSeconds;
}

void CameraUpToHealth::ReloadPosition() {
    fromOffset = platform::Vec3::Zero();
    currentOffset = platform::Vec3::Zero();
    GetTransform().SetLocalPosition(platform::Vec3::Zero());
}
