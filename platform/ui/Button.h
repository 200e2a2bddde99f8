#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/HandlerBinding.h"
#include "platform/ui/ClickResult.h"

namespace platform {

// A clickable UI element. Its screen area is the UiRect on its object (a finger tap on it, or
// on a hit-target child of it, clicks it); scripts and tools click it directly with Click().
class Button : public Component {
  public:
    bool interactable = true;
    // Filled by the asset loader from the designer's link; code may bind it too.
    HandlerBinding onClick;

    template <class D>
    static void Describe(D& d) {
        d.Field("interactable", &Button::interactable);
        d.Field("onClick", &Button::onClick);
    }

    // Runs the handler when the button is shown (Canvas::IsShown), interactable and bound to a
    // live target, in that order of checks; otherwise nothing happens and the result says why.
    ClickResult Click();
    // Number of clicks whose handler ran.
    int ClickCount() const { return clickCount_; }

  private:
    int clickCount_ = 0;
};

}  // namespace platform
