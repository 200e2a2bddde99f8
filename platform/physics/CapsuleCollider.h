#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A capsule along the object's local y axis around `center`: `height` is the length from end
// to end, caps included (default 2), `radius` that of the caps and the cylinder (default 0.5).
// A height below twice the radius gives a sphere. Under scale, the height follows the y scale
// and the radius the larger of the x and z scales.
class CapsuleCollider : public Collider {
  public:
    template <class D>
    static void Describe(D& d) {
        DescribeCommon<CapsuleCollider>(d);
        d.Field("radius", &CapsuleCollider::radius_);
        d.Field("height", &CapsuleCollider::height_);
    }

    float Radius() const { return radius_; }
    void SetRadius(float radius);
    float Height() const { return height_; }
    void SetHeight(float height);

  private:
    ColliderShape Shape() const override;

    float radius_ = 0.5f;
    float height_ = 2.0f;
};

}  // namespace platform
