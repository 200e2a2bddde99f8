#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A box of `size` (full edge lengths, local units; default 1 x 1 x 1) around `center`.
// A negative edge counts as its absolute value.
class BoxCollider : public Collider {
  public:
    template <class D>
    static void Describe(D& d) {
        DescribeCommon<BoxCollider>(d);
        d.Field("size", &BoxCollider::size_);
    }

    const Vec3& Size() const { return size_; }
    void SetSize(const Vec3& size);

  private:
    ColliderShape Shape() const override;

    Vec3 size_{1.0f, 1.0f, 1.0f};
};

}  // namespace platform
