#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A sphere of `radius` (local units, default 0.5) around `center`. Under a non-uniform scale
// the radius follows the largest scale axis, so the sphere stays a sphere.
class SphereCollider : public Collider {
  public:
    template <class D>
    static void Describe(D& d) {
        DescribeCommon<SphereCollider>(d);
        d.Field("radius", &SphereCollider::radius_);
    }

    float Radius() const { return radius_; }
    void SetRadius(float radius);

  private:
    ColliderShape Shape() const override;

    float radius_ = 0.5f;
};

}  // namespace platform
