/*
 * Queues scripted actions in per-frame buckets and plays back one bucket each time Poll is called.
 * The scripting calls only build an Action and append it at cursor_; whether it can be performed
 * is decided at playback. Poll takes the front bucket and passes its actions in order to Perform,
 * which appends finger events for the caller or acts on joysticks and buttons directly. down_
 * carries the held fingers and their last positions from one poll to the next, so relative moves
 * come out as absolute coordinates.
 */
#include "platform/input/ScriptedInput.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/input/InputSystem.h"
#include "platform/input/Joystick.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace platform {

ScriptedInput::ScriptedInput(Scene& scene) : scene_(&scene) {}

ScriptedInput::Action ScriptedInput::MakeAction(Kind kind, int finger, float x, float y) {
    Action action;
    action.kind = kind;
    action.finger = finger;
    action.x = x;
    action.y = y;
    return action;
}

void ScriptedInput::Add(Action action) {
    // Buckets are made on demand: with one bucket queued and cursor_ at 3, the resize adds empty
    // ones for indices 1 to 3. Moving the cursor alone adds none, so a trailing wait does not keep
    // Idle() false.
    if (frames_.size() <= cursor_)
        frames_.resize(cursor_ + 1);
    frames_[cursor_].push_back(std::move(action));
}

void ScriptedInput::Down(float x, float y, int finger, int mouseButtons) {
    Action action = MakeAction(Kind::kDown, finger, x, y);
    action.mouseButtons = mouseButtons;
    Add(std::move(action));
}

void ScriptedInput::Move(float dx, float dy, int finger) {
    Add(MakeAction(Kind::kMove, finger, dx, dy));
}

void ScriptedInput::MoveTo(float x, float y, int finger) {
    Add(MakeAction(Kind::kMoveTo, finger, x, y));
}

void ScriptedInput::Up(int finger) {
    Add(MakeAction(Kind::kUp, finger, 0.0f, 0.0f));
}

void ScriptedInput::Drag(float dx, float dy, int frames, int finger) {
    // Keeps the divisions below valid and still delivers the whole offset, in one step, for a
    // count of 0 or less.
    frames = std::max(frames, 1);
    // Each step is the difference of two cumulative shares, so the steps add up to (dx, dy)
    // without drift whatever the frame count.
    for (int k = 0; k < frames; ++k) {
        const float from = static_cast<float>(k) / static_cast<float>(frames);
        const float to = static_cast<float>(k + 1) / static_cast<float>(frames);
        // For dx = 200 over 10 frames, k = 3 gives 80 - 60 = 20. The steps are relative, so the
        // drag starts wherever the finger is at playback.
        Move(dx * to - dx * from, dy * to - dy * from, finger);
        NextFrame();
    }
}

void ScriptedInput::SetJoystick(float horizontal, float vertical) {
    Add(MakeAction(Kind::kJoystick, 0, horizontal, vertical));
}

// An empty path acts like the overload without one and sets every shown joystick.
void ScriptedInput::SetJoystick(std::string path, float horizontal, float vertical) {
    Action action = MakeAction(Kind::kJoystick, 0, horizontal, vertical);
    action.path = std::move(path);
    Add(std::move(action));
}

void ScriptedInput::Click(std::string path) {
    Action action = MakeAction(Kind::kClickPath, 0, 0.0f, 0.0f);
    action.path = std::move(path);
    Add(std::move(action));
}

// The path is taken now so that the click record can still name the target if the reference yields
// null at playback; that case is recorded as kNotFound.
void ScriptedInput::Click(GameObject& buttonObject) {
    Action action = MakeAction(Kind::kClickObject, 0, 0.0f, 0.0f);
    action.path = Scene::PathOf(buttonObject);
    action.object = buttonObject;
    Add(std::move(action));
}

void ScriptedInput::NextFrame(int frames) {
    // A negative count moves nothing, so the cursor cannot go back to an earlier frame.
    cursor_ += static_cast<std::size_t>(std::max(frames, 0));
}

void ScriptedInput::Poll(std::vector<FingerEvent>& events) {
    // Counted before the empty check, so polls without scripted input also advance the frame
    // number used in Problems(); the first poll is frame 1.
    ++sampledFrames_;
    if (frames_.empty())
        return;
    // Moved out first: an action (a click handler) may script more input, which must land in
    // the frames after this one.
    const std::vector<Action> actions = std::move(frames_.front());
    // Popping moves each later bucket one place forward, so cursor_ drops by one to stay on the
    // same bucket. Both happen before the actions run: with cursor_ at 0, input scripted by a
    // click handler goes to the next poll.
    frames_.pop_front();
    if (cursor_ > 0)
        --cursor_;
    for (const Action& action : actions)
        Perform(action, events);
}

void ScriptedInput::Perform(const Action& action, std::vector<FingerEvent>& events) {
    switch (action.kind) {
        case Kind::kDown:
        case Kind::kMove:
        case Kind::kMoveTo:
        case Kind::kUp:
            PerformFinger(action, events);
            return;
        case Kind::kJoystick:
            PerformJoystick(action);
            return;
        case Kind::kClickPath:
            clicks_.push_back({action.path, UiSystem::Click(*scene_, action.path)});
            return;
        case Kind::kClickObject: {
            GameObject* object = action.object.Get();
            clicks_.push_back({action.path, object == nullptr ? ClickResult{ClickStatus::kNotFound}
                                                              : UiSystem::Click(*object)});
            return;
        }
    }
}

// The pointer goes into down_ and is invalid after a push or erase there. An index occurs at most
// once, because a second down of a held finger is refused.
ScriptedInput::ScriptedFinger* ScriptedInput::FindFinger(int index) {
    for (ScriptedFinger& finger : down_) {
        if (finger.index == index)
            return &finger;
    }
    return nullptr;
}

// A down needs a finger that is not held, and the other kinds need one that is. An action that
// breaks this adds a problem and emits no event.
void ScriptedInput::PerformFinger(const Action& action, std::vector<FingerEvent>& events) {
    ScriptedFinger* finger = FindFinger(action.finger);
    if (action.kind == Kind::kDown) {
        if (finger != nullptr) {
            problems_.push_back(
                fmt::format("frame {}: finger {} is already down", sampledFrames_, action.finger));
            return;
        }
        // A new finger has no earlier position to keep, so a coordinate that is NaN becomes 0.
        const float x = std::isnan(action.x) ? 0.0f : InputSystem::ClampScreenCoordinate(action.x);
        const float y = std::isnan(action.y) ? 0.0f : InputSystem::ClampScreenCoordinate(action.y);
        // The clamped position is stored, the same one the event reports, so later relative moves
        // start from what the receiver was told.
        down_.push_back({action.finger, x, y});
        events.push_back({FingerEvent::Kind::kDown, action.finger, x, y, action.mouseButtons});
        return;
    }
    if (finger == nullptr) {
        problems_.push_back(
            fmt::format("frame {}: finger {} is not down", sampledFrames_, action.finger));
        return;
    }
    // Held on the screen's far bounds, so that a huge move and its way back stay finite; a
    // coordinate that is not a number leaves the finger where it is.
    auto place = [](float& coordinate, float to) {
        if (!std::isnan(to))
            coordinate = InputSystem::ClampScreenCoordinate(to);
    };
    if (action.kind == Kind::kMove) {
        // The axes are placed separately: a NaN offset in x still lets y move.
        place(finger->x, finger->x + action.x);
        place(finger->y, finger->y + action.y);
    } else if (action.kind == Kind::kMoveTo) {
        place(finger->x, action.x);
        place(finger->y, action.y);
    }
    const FingerEvent::Kind kind =
        action.kind == Kind::kUp ? FingerEvent::Kind::kUp : FingerEvent::Kind::kMove;
    // An up reports the last held position. The event is built before the erase below, since
    // finger points into down_.
    events.push_back({kind, finger->index, finger->x, finger->y, 0});
    if (action.kind == Kind::kUp) {
        // The distance from data() is the finger's index in the vector, so the third entry gives
        // 2.
        down_.erase(down_.begin() + (finger - down_.data()));
    }
}

void ScriptedInput::PerformJoystick(const Action& action) {
    std::vector<Joystick*> targets;
    if (action.path.empty()) {
        for (Transform* root : scene_->Roots()) {
            for (Joystick* joystick : root->Owner().GetComponentsInChildren<Joystick>(false)) {
                targets.push_back(joystick);
            }
        }
    } else if (GameObject* object = scene_->FindByPath(action.path)) {
        // An object without a Joystick leaves targets empty and ends in the same problem as a path
        // that finds nothing.
        if (Joystick* joystick = object->GetComponent<Joystick>())
            targets.push_back(joystick);
    }
    // Tracks whether at least one joystick was set. Hidden ones are passed over silently if
    // another is shown; a problem is added only when none was.
    bool any = false;
    for (Joystick* joystick : targets) {
        if (!Canvas::IsShown(joystick->Object()))
            continue;
        joystick->SetAxes(action.x, action.y);
        any = true;
    }
    if (!any) {
        const std::string where = action.path.empty() ? "in the scene" : "at " + action.path;
        problems_.push_back(
            fmt::format("frame {}: no shown joystick {} to set", sampledFrames_, where));
    }
}

}  // namespace platform
