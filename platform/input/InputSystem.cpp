/*
 * Turns a source's raw finger events into a per-frame finger list and lets joysticks and buttons
 * react to it. Update ages the list left from the previous frame, polls the source, applies the
 * events in order and then runs ReactUi once on the result. What each finger took hold of is
 * decided in PressFinger and kept in holds_, which must stay parallel to fingers_ through every
 * insertion and removal.
 */
#include "platform/input/InputSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Joystick.h"
#include "platform/loop/Clock.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

namespace platform {

float InputSystem::ClampScreenCoordinate(float pixels) {
    if (std::isnan(pixels))
        return pixels;
    return std::clamp(pixels, -kMaxScreenPixels, kMaxScreenPixels);
}

InputSystem::InputSystem(Scene& scene, FingerSource* source) : scene_(&scene), source_(source) {
    scene.Services().Provide(this);
}

// The pointer goes into fingers_, so it must not be kept past the next Update, which may move or
// remove elements.
const Finger* InputSystem::FindFinger(int index) const {
    const int at = IndexOf(index);
    return at < 0 ? nullptr : &fingers_[static_cast<std::size_t>(at)];
}

int InputSystem::IndexOf(int fingerIndex) const {
    for (std::size_t i = 0; i < fingers_.size(); ++i) {
        if (fingers_[i].index == fingerIndex)
            return static_cast<int>(i);
    }
    return -1;
}

void InputSystem::Update(const Clock& clock) {
    // Lifted fingers were listed for exactly one frame; erase keeps the down order.
    std::size_t kept = 0;
    // Compacts both lists in step: with A lifted and B and C down, B moves to slot 0, C to slot 1,
    // and both lists shrink to 2.
    for (std::size_t i = 0; i < fingers_.size(); ++i) {
        if (fingers_[i].up)
            continue;
        fingers_[kept] = fingers_[i];
        holds_[kept] = holds_[i];
        ++kept;
    }
    fingers_.resize(kept);
    holds_.resize(kept);
    const float deltaSeconds = clock.DeltaTime();
    for (Finger& finger : fingers_) {
        // Must happen before polling, so that several moves in one frame add up: from x 100
        // through 110 to 130 gives a delta of 30.
        finger.lastScreenPosition = finger.screenPosition;
        finger.down = false;
        finger.age += deltaSeconds;
    }

    events_.clear();
    if (source_ != nullptr)
        source_->Poll(events_);
    for (FingerEvent& event : events_) {
        if (std::isnan(event.x) || std::isnan(event.y)) {
            ++ignoredEvents_;
            continue;
        }
        event.x = ClampScreenCoordinate(event.x);
        event.y = ClampScreenCoordinate(event.y);
        if (event.kind == FingerEvent::Kind::kDown) {
            PressFinger(event);
            continue;
        }
        const int at = IndexOf(event.index);
        // A finger lifted earlier in this frame is still listed but no longer set, so a late move
        // or second lift for it is counted as ignored.
        if (at < 0 || !fingers_[static_cast<std::size_t>(at)].set) {
            ++ignoredEvents_;
            continue;
        }
        Finger& finger = fingers_[static_cast<std::size_t>(at)];
        finger.screenPosition = {event.x, event.y, 0.0f};
        if (event.kind == FingerEvent::Kind::kUp) {
            finger.set = false;
            // The down flag is left alone, so a tap that starts and ends within one frame has both
            // flags set and can still click.
            finger.up = true;
        }
    }
    ReactUi();
}

void InputSystem::PressFinger(const FingerEvent& event) {
    const int at = IndexOf(event.index);
    if (at >= 0) {
        // The device lost this finger's lift (or reused the index within one frame): the old
        // touch lets go of what it held, and the new one starts afresh.
        Hold& old = holds_[static_cast<std::size_t>(at)];
        if (Joystick* joystick = old.joystick.Get())
            joystick->SetHeld(false);
        // The new touch is appended at the end, which keeps the list in down order. The old touch
        // is dropped without a click.
        fingers_.erase(fingers_.begin() + at);
        holds_.erase(holds_.begin() + at);
    }
    Finger finger;
    finger.index = event.index;
    finger.startScreenPosition = {event.x, event.y, 0.0f};
    finger.screenPosition = finger.startScreenPosition;
    finger.lastScreenPosition = finger.startScreenPosition;
    finger.set = true;
    finger.down = true;
    finger.mouseButtons = event.mouseButtons;

    Hold hold;
    if (GameObject* over = UiSystem::HitTest(*scene_, event.x, event.y)) {
        finger.startedOverGui = UiSystem::IsDrawn(*over);
        finger.startedOver = over;
        hold.button = over->GetComponentInParent<Button>();
        Joystick* joystick = over->GetComponentInParent<Joystick>();
        // The first finger keeps a joystick; a second one on it gets no hold, so its lift cannot
        // release the joystick.
        if (joystick != nullptr && !joystick->IsHeld()) {
            joystick->SetHeld(true);
            hold.joystick = joystick;
        }
    }
    fingers_.push_back(finger);
    holds_.push_back(hold);
}

void InputSystem::ReactUi() {
    for (std::size_t i = 0; i < fingers_.size(); ++i) {
        const Finger& finger = fingers_[i];
        const Hold& hold = holds_[i];
        if (Joystick* joystick = hold.joystick.Get()) {
            joystick->DriveFromScreen(finger.screenPosition.x, finger.screenPosition.y);
            // Releasing after driving matters: SetHeld(false) zeroes the axes, so they already
            // read 0 in the lift frame. In the other order the last deflection would remain.
            if (finger.up)
                joystick->SetHeld(false);
        }
        if (!finger.up || !clickOnTap_)
            continue;
        Button* pressed = hold.button.Get();
        // The button under the lift point must be the one found at the press, so sliding off
        // before lifting cancels the click.
        if (pressed != nullptr && UiSystem::ButtonAt(*scene_, finger.screenPosition.x,
                                                     finger.screenPosition.y) == pressed) {
            pressed->Click();
        }
    }
}

}  // namespace platform
