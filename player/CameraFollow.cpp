/*
 * Moves its object by the target's change since lastTargetPosition, which Created() sets first and
 * each later method refreshes.
 */
#include "player/CameraFollow.h"

void CameraFollow::Created() {
    lastTargetPosition = target->GetTransform().Position();
    startLocalPosition = GetTransform().LocalPosition();
    RegisterInstance();
}

void CameraFollow::LateTick(float) {
    Follow();
}

void CameraFollow::Follow() {
    const platform::Vec3 targetPosition = target->GetTransform().Position();
    const platform::Vec3 moved = targetPosition - lastTargetPosition;
    GetTransform().SetPosition(GetTransform().Position() + platform::Vec3{0.0f, moved.y, moved.z});
    lastTargetPosition = targetPosition;
}

void CameraFollow::ReloadPosition() {
    // Call this once the target has jumped back: the fresh record keeps that jump out of the next
    // Follow().
    lastTargetPosition = target->GetTransform().Position();
    GetTransform().SetLocalPosition(startLocalPosition);
}
