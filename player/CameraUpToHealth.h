#pragma once

#include <cstdint>

#include "platform/math/Vec3.h"
#include "platform/scene/Manager.h"

// Raises the camera and pulls it back in proportion to the player's health, over a short
// interpolation, within limits. Sets its own object's local position; the rest value is 0.
class CameraUpToHealth : public platform::Manager<CameraUpToHealth> {
  public:
    float upDuration = 0.5f;  // seconds of one raise move; above 0
    float upZPerOne = -0.1f;  // forward offset per health point (negative moves back)
    float upYPerOne = 0.1f;   // vertical offset per health point
    float maxY = 4.0f;        // upper limit of the vertical offset
    float maxZ = -6.0f;       // lower limit of the forward offset (the furthest back)
    float upTimer = 100.0f;   // above upDuration the rig is idle
    platform::Vec3 currentOffset;
    platform::Vec3 fromOffset;
    platform::Vec3 toOffset;

    template <class D>
    static void Describe(D& d) {
        d.Field("upDuration", &CameraUpToHealth::upDuration);
        d.Field("upZPerOne", &CameraUpToHealth::upZPerOne);
        d.Field("upYPerOne", &CameraUpToHealth::upYPerOne);
        d.Field("maxY", &CameraUpToHealth::maxY);
        d.Field("maxZ", &CameraUpToHealth::maxZ);
    }

    void Created() override;
    void FirstFrame() override;
    void LateTick(float deltaSeconds) override;
    // Starts a move to the offset for this health.
    void ChangeUpPosition(std::int32_t health);
    void ReloadPosition();
};
