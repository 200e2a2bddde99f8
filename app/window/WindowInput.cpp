/*
 * Converts mouse and touch events into script steps in drawable pixels, with a finger number on
 * each. The public handlers scale positions by the latest SetSizes and pass them to Down, Move and
 * Up, which queue steps until Take empties them. Each press belongs either to the game or to the
 * ad card from its start until its lift, even if the routing changes in between. Card presses
 * queue no steps; the latest one waits for TakeCardPress.
 */
#include "app/window/WindowInput.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<int>& fingers, int finger) {
    return std::find(fingers.begin(), fingers.end(), finger) != fingers.end();
}

void Remove(std::vector<int>& fingers, int finger) {
    std::erase(fingers, finger);
}

}  // namespace

void WindowInput::SetSizes(int pixelWidth, int pixelHeight, int pointWidth, int pointHeight) {
    // At least 1, so the mouse scaling never divides by zero for a window with no size.
    pixelWidth_ = static_cast<float>(std::max(1, pixelWidth));
    pixelHeight_ = static_cast<float>(std::max(1, pixelHeight));
    pointWidth_ = static_cast<float>(std::max(1, pointWidth));
    pointHeight_ = static_cast<float>(std::max(1, pointHeight));
}

void WindowInput::MouseDown(float pointX, float pointY) {
    // In a window 800 points and 1600 pixels wide, point 100 becomes pixel 200. The mouse holds
    // the first finger number; touches are numbered from the one after it.
    Down(firstFinger_, pointX * pixelWidth_ / pointWidth_, pointY * pixelHeight_ / pointHeight_);
}

void WindowInput::MouseMove(float pointX, float pointY) {
    Move(firstFinger_, pointX * pixelWidth_ / pointWidth_, pointY * pixelHeight_ / pointHeight_);
}

void WindowInput::MouseUp(float pointX, float pointY) {
    Up(firstFinger_, pointX * pixelWidth_ / pointWidth_, pointY * pixelHeight_ / pointHeight_);
}

void WindowInput::TouchDown(std::int64_t touchId, float normalX, float normalY) {
    // Touch positions are fractions of the window, so 0.5 across 1600 pixels is pixel 800.
    Down(TouchFinger(touchId, true), normalX * pixelWidth_, normalY * pixelHeight_);
}

void WindowInput::TouchMove(std::int64_t touchId, float normalX, float normalY) {
    const int finger = TouchFinger(touchId, false);
    if (finger >= 0)
        Move(finger, normalX * pixelWidth_, normalY * pixelHeight_);
}

void WindowInput::TouchUp(std::int64_t touchId, float normalX, float normalY) {
    const int finger = TouchFinger(touchId, false);
    if (finger < 0)
        return;
    Up(finger, normalX * pixelWidth_, normalY * pixelHeight_);
    // Frees the finger number for a later touch.
    touches_.erase(touchId);
}

int WindowInput::TouchFinger(std::int64_t touchId, bool create) {
    if (const auto found = touches_.find(touchId); found != touches_.end())
        return found->second;
    if (!create)
        return -1;
    // The lowest number no touch holds, so numbers stay small however long the game runs.
    int finger = firstFinger_ + 1;
    // Tries each number in turn against all held ones. If the first finger is 0 and touches hold 1
    // and 3, it stops at 2; the break skips the increment, so finger is still the free number.
    for (bool taken = true; taken; ++finger) {
        taken = false;
        for (const auto& [id, held] : touches_)
            taken = taken || held == finger;
        if (!taken)
            break;
    }
    touches_[touchId] = finger;
    return finger;
}

void WindowInput::Down(int finger, float x, float y) {
    if (Contains(gameFingers_, finger) || Contains(cardFingers_, finger))
        return;  // a second press of a held finger (a lost lift): the first goes on
    if (pressesGoToCard_) {
        cardFingers_.push_back(finger);
        // A second card press before the next TakeCardPress replaces the first.
        cardPress_ = {true, x, y};
        return;
    }
    gameFingers_.push_back(finger);
    RunScript::Step step{RunScript::Step::Kind::Down, x, y, {}};
    step.finger = finger;
    steps_.push_back(std::move(step));
}

void WindowInput::Move(int finger, float x, float y) {
    // Ignores moves of a finger that is not down in the game, such as a hovering mouse or a finger
    // on the card.
    if (!Contains(gameFingers_, finger))
        return;
    // Successive moves of one finger collapse into the newest position. Only the last queued step
    // is merged, so the order relative to other fingers' steps is kept.
    if (!steps_.empty() && steps_.back().kind == RunScript::Step::Kind::MoveTo &&
        steps_.back().finger == finger) {
        steps_.back().x = x;
        steps_.back().y = y;
        return;
    }
    RunScript::Step step{RunScript::Step::Kind::MoveTo, x, y, {}};
    step.finger = finger;
    steps_.push_back(std::move(step));
}

void WindowInput::Up(int finger, float x, float y) {
    if (Contains(cardFingers_, finger)) {
        Remove(cardFingers_, finger);
        return;
    }
    if (!Contains(gameFingers_, finger))
        return;
    // The Up step carries no position, so the lift point is queued as a move first. This must
    // precede Remove, as Move ignores a finger that is no longer held.
    Move(finger, x, y);
    Remove(gameFingers_, finger);
    RunScript::Step step{RunScript::Step::Kind::Up, 0.0f, 0.0f, {}};
    step.finger = finger;
    steps_.push_back(std::move(step));
}

WindowInput::Press WindowInput::TakeCardPress() {
    const Press press = cardPress_;
    cardPress_ = {};
    return press;
}

std::vector<RunScript::Step> WindowInput::Take() {
    std::vector<RunScript::Step> steps;
    // The swap leaves the queue empty, so each step is handed out once; held fingers stay held.
    steps.swap(steps_);
    return steps;
}
