#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "app/runner/RunScript.h"

union SDL_Event;

// Turns the window's mouse and touch events into the run's finger steps, in drawable pixels
// (the logic's screen): the mouse is finger 0 while its left button is held, each touch is a
// finger of its own from 1 up (see SetFirstFinger). Moves of one finger with nothing between them
// fold into one absolute move, so a frame carries the last position only. Steps wait in Take()
// until a game frame takes them; while the game is paused they keep waiting, so no lift is lost.
//
// A press that begins over the ad card (when `pressesGoToCard` is set by the window) is the
// card's: OnEvent reports it in CardPress instead, and its moves and lift are dropped.
class WindowInput {
  public:
    struct Press {
        bool happened = false;
        float x = 0.0f;
        float y = 0.0f;
    };

    // The drawable's size in pixels and the window's in points (SDL's mouse coordinates).
    void SetSizes(int pixelWidth, int pixelHeight, int pointWidth, int pointHeight);
    void SetPressesGoToCard(bool toCard) { pressesGoToCard_ = toCard; }
    // The mouse's finger number, touches taking the numbers after it (default 0): a window
    // where the bot plays keeps its finger 0 for the bot.
    void SetFirstFinger(int finger) { firstFinger_ = finger; }

    // Returns true when the event was a finger's (mouse button or motion, or touch).
    bool OnEvent(const SDL_Event& event);
    // A press on the card since the last call (its position in pixels).
    Press TakeCardPress();
    std::vector<RunScript::Step> Take();

    // The finger steps of mouse and touch events, for tests: positions in window points for the
    // mouse, normalised 0..1 for touches.
    void MouseDown(float pointX, float pointY);
    void MouseMove(float pointX, float pointY);
    void MouseUp(float pointX, float pointY);
    void TouchDown(std::int64_t touchId, float normalX, float normalY);
    void TouchMove(std::int64_t touchId, float normalX, float normalY);
    void TouchUp(std::int64_t touchId, float normalX, float normalY);

  private:
    void Down(int finger, float x, float y);
    void Move(int finger, float x, float y);
    void Up(int finger, float x, float y);
    int TouchFinger(std::int64_t touchId, bool create);

    float pixelWidth_ = 1.0f;
    float pixelHeight_ = 1.0f;
    float pointWidth_ = 1.0f;
    float pointHeight_ = 1.0f;
    bool pressesGoToCard_ = false;
    int firstFinger_ = 0;
    std::vector<int> gameFingers_;  // down in the game (steps sent or waiting)
    std::vector<int> cardFingers_;  // went down on the card
    std::map<std::int64_t, int> touches_;
    std::vector<RunScript::Step> steps_;
    Press cardPress_;
};
