#include "platform/ui/Image.h"

#include <cmath>

#include "platform/math/Vec3.h"

namespace platform {

void Image::SetFillAmount(float amount) {
    // Clamp alone would pass NaN through, and a NaN fill would poison every later lerp of it.
    fillAmount_ = std::isnan(amount) ? 0.0f : Clamp01(amount);
}

}  // namespace platform
