#pragma once

#include <string>

#include "platform/math/Color.h"
#include "platform/scene/Component.h"

namespace platform {

// A coloured, optionally textured UI rectangle (its placement is the UiRect on the same object)
// that can be partly filled, e.g. a progress bar or a radial timer.
class Image : public Component {
  public:
    Color color = Color::White();
    // Asset path of the picture under assets/; empty draws a plain rectangle of `color`.
    std::string sprite;
    // How a fill below 1 is drawn: "horizontal" (from the left), "vertical" (from the bottom)
    // or "radial" (clockwise from the top). Any other value draws as "horizontal".
    std::string fillMethod = "horizontal";
    bool raycastTarget = true;
    bool enabled = true;

    template <class D>
    static void Describe(D& d) {
        d.Field("color", &Image::color);
        d.Field("sprite", &Image::sprite);
        d.Field("fillMethod", &Image::fillMethod);
        d.Field("fillAmount", &Image::fillAmount_);
        d.Field("raycastTarget", &Image::raycastTarget);
        d.Field("enabled", &Image::enabled);
    }

    // Share of the image that is drawn, in [0, 1]; default 1.
    float FillAmount() const { return fillAmount_; }
    // Clamps to [0, 1]; NaN becomes 0.
    void SetFillAmount(float amount);

    // A value loaded from an asset is clamped here, before anything reads it.
    void Created() override { SetFillAmount(fillAmount_); }

  private:
    float fillAmount_ = 1.0f;
};

}  // namespace platform
