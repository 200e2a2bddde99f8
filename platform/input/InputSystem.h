#pragma once

#include <span>
#include <vector>

#include "platform/input/Finger.h"
#include "platform/input/FingerSource.h"
#include "platform/loop/FrameSystem.h"
#include "platform/scene/Ref.h"

namespace platform {

class Button;
class Joystick;
class Scene;

// Samples the fingers once per frame, at step 1 (`runtime.SetInputSystem(&input)`), and keeps
// this frame's finger list for the logic to read (through a FingerFilter, usually).
//
// Each Update: fingers lifted in the previous frame are dropped; the others carry their
// position over to lastScreenPosition; the source's events are applied in order. A finger that
// goes down is hit-tested against the UI (UiSystem::HitTest) to set startedOverGui: a target
// the player sees (UiSystem::IsDrawn) counts, an invisible touch area (a full-screen joystick's,
// say) does not, though it still takes hold of the finger as below. Then the
// UI reacts to the frame's fingers:
//  - a finger that went down on a Joystick's hit target holds that joystick and drives its axes
//    until it lifts;
//  - a finger that went down on a button and lifts on the same button clicks it (Button::Click),
//    when click on tap is on (the default).
// Events that make no sense (a move or lift of a finger that is not down, a position that is not
// a number) are skipped and counted in IgnoredEventCount(); a second down of a finger that is
// down starts it afresh. Positions are held within kMaxScreenPixels of the origin, so that an
// infinite point or an overflowing move never becomes a non-finite delta.
class InputSystem : public FrameSystem {
  public:
    // Provides itself to scene.Services(). Without a source there are no fingers.
    explicit InputSystem(Scene& scene, FingerSource* source = nullptr);
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    void SetSource(FingerSource* source) { source_ = source; }
    FingerSource* Source() const { return source_; }
    void SetClickOnTap(bool enabled) { clickOnTap_ = enabled; }

    void Update(const Clock& clock) override;

    // This frame's fingers, in the order they went down, including those lifted this frame.
    std::span<const Finger> Fingers() const { return fingers_; }
    // The finger with this device index that is listed this frame, or null.
    const Finger* FindFinger(int index) const;
    int IgnoredEventCount() const { return ignoredEvents_; }

    // Far beyond any screen, small enough that differences of two positions stay exact enough.
    static constexpr float kMaxScreenPixels = 1.0e6f;
    // `pixels` held within +-kMaxScreenPixels; NaN stays NaN.
    static float ClampScreenCoordinate(float pixels);

  private:
    // What the UI took hold of when the finger went down; kept beside fingers_ at equal index.
    struct Hold {
        Ref<Button> button;
        Ref<Joystick> joystick;
    };
    int IndexOf(int fingerIndex) const;
    void PressFinger(const FingerEvent& event);
    void ReactUi();

    Scene* scene_;
    FingerSource* source_;
    bool clickOnTap_ = true;
    std::vector<Finger> fingers_;
    std::vector<Hold> holds_;
    std::vector<FingerEvent> events_;
    int ignoredEvents_ = 0;
};

}  // namespace platform
