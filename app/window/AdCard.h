#pragma once

#include <vector>

#include "platform/services/LocalAdNetwork.h"
#include "platform/ui/UiLayout.h"

namespace platform {
class Immediate2D;
}

// The local ad network's advertisement as the window shows it: a card over the whole screen
// with the kind of ad and a countdown of its show time; once that is over, a close button (and,
// for a rewarded ad that paid, a line saying the reward is earned). Sizes follow the screen's
// height, so the card looks the same at any window size.
class AdCard {
  public:
    // The close button's place on a screen of this size.
    static platform::ScreenRect CloseButton(float screenWidth, float screenHeight);
    // Whether a press at (x, y) closes the first ad of `ads`: on the close button of a closable
    // one.
    static bool PressCloses(const std::vector<platform::AdOnScreen>& ads, float x, float y,
                            float screenWidth, float screenHeight);
    // Queues the card of the first ad of `ads` (nothing when there is none).
    static void Draw(const std::vector<platform::AdOnScreen>& ads, platform::Immediate2D& draw,
                     float screenWidth, float screenHeight);

    // The colours a screenshot check looks for.
    static constexpr float kBackground[3] = {0.08f, 0.09f, 0.16f};
    static constexpr float kCloseColour[3] = {0.93f, 0.30f, 0.24f};
};
