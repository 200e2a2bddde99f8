#pragma once

#include "platform/assets/FieldSchema.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Manager.h"
#include "platform/scene/Ref.h"

// Carries the camera along with the runner: after every frame it moves its own object by the
// runner's vertical and forward movement since the previous frame, never by its side movement.
class CameraFollow : public platform::Manager<CameraFollow> {
  public:
    platform::ObjectRef target;
    platform::Vec3 lastTargetPosition;
    platform::Vec3 startLocalPosition;

    template <class D>
    static void Describe(D& d) {
        d.Field("target", &CameraFollow::target, platform::FieldUse::Required);
    }

    void Created() override;
    // Runs Follow.
    void LateTick(float deltaSeconds) override;
    // Moves the rig by the target's vertical and forward movement since the last call, so the
    // rig stands where this frame's late tick would put it. Code that takes the camera's world
    // position during a frame (before the late ticks) calls it first; the late tick then adds
    // only what the target moves after that.
    void Follow();
    // Back to the designed place; the runner's jump back to its start does not move the rig.
    void ReloadPosition();
};
