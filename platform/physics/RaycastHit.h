#pragma once

#include "platform/math/Vec3.h"
#include "platform/scene/Ids.h"

namespace platform {

// The closest collider a ray cast reached.
struct RaycastHit {
    // Never null in a returned hit. Valid for the rest of the frame (destroys are deferred to
    // its end); keep a Ref<Collider> to hold it longer.
    Collider* collider = nullptr;
    Vec3 point;             // world position where the ray meets the collider's surface
    Vec3 normal;            // unit surface normal there, pointing out of the collider
    float distance = 0.0f;  // from the ray's origin to `point`, world units
};

}  // namespace platform
