#pragma once

#include "platform/math/Vec3.h"
#include "platform/scene/Component.h"

namespace platform {

// The on-screen joystick: two axes in [-1, 1] that the game reads. A finger that goes down on
// the UiRect of the joystick's object (while it is a shown hit target) holds it: the axes
// follow the finger's offset from the centre of the rect as placed on the scene's screen
// (UiLayout::Place) until the finger lifts, then return to 0.
// ScriptedInput sets the axes directly. Vertical is positive upwards on the screen.
class Joystick : public Component {
  public:
    // How far the handle travels, as a share of the placed rect's half size (the smaller of
    // width and height): full deflection is reached at this distance from the centre.
    float handleRange = 1.0f;
    // Deflections below this share of full deflection read as 0.
    float deadZone = 0.0f;

    template <class D>
    static void Describe(D& d) {
        d.Field("handleRange", &Joystick::handleRange);
        d.Field("deadZone", &Joystick::deadZone);
    }

    float Horizontal() const { return horizontal_; }
    float Vertical() const { return vertical_; }
    Vec3 Direction() const { return {horizontal_, vertical_, 0.0f}; }
    // True while a finger holds the joystick.
    bool IsHeld() const { return held_; }

    // Sets the axes, each clamped to [-1, 1] (NaN reads 0). No dead zone is applied.
    void SetAxes(float horizontal, float vertical);
    // The axes for a finger at this screen point (see the class comment). Without a UiRect on
    // the object the axes do not change.
    void DriveFromScreen(float screenX, float screenY);
    // Called by the InputSystem as a finger takes or lets go of the joystick; letting go
    // returns the axes to 0.
    void SetHeld(bool held);

  private:
    float horizontal_ = 0.0f;
    float vertical_ = 0.0f;
    bool held_ = false;
};

}  // namespace platform
