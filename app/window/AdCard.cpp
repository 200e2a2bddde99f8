/*
 * Lays out and draws a full-screen advertisement card, and decides whether a press lands on its
 * close button. Drawing and hit testing both take the button's rectangle from CloseButton, so with
 * the same screen size the pressed area matches the painted one. Nothing is kept between calls:
 * the ad list and screen size come in each time, and only the front ad counts. Drawing has two
 * forms, a countdown while the ad is not closable, and the reward line and button afterwards.
 */
#include "app/window/AdCard.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/render/Immediate2D.h"

namespace {

platform::Color Rgb(const float (&rgb)[3], float alpha = 1.0f) {
    return {rgb[0], rgb[1], rgb[2], alpha};
}

}  // namespace

platform::ScreenRect AdCard::CloseButton(float screenWidth, float screenHeight) {
    const float unit = screenHeight / 100.0f;
    // The width cap keeps the button inside a narrow screen. At 2000 x 1000 the unit is 10 and the
    // width min(1200, 400) = 400, so x is 800; at 500 x 1000 it is min(300, 400) = 300 and x is
    // 100.
    const float width = std::min(screenWidth * 0.6f, 40.0f * unit);
    return {(screenWidth - width) / 2.0f, screenHeight * 0.72f, width, 8.0f * unit};
}

bool AdCard::PressCloses(const std::vector<platform::AdOnScreen>& ads, float x, float y,
                         float screenWidth, float screenHeight) {
    // The empty test must come first, since front() on an empty vector is undefined.
    return !ads.empty() && ads.front().closable &&
           CloseButton(screenWidth, screenHeight).Contains(x, y);
}

void AdCard::Draw(const std::vector<platform::AdOnScreen>& ads, platform::Immediate2D& draw,
                  float screenWidth, float screenHeight) {
    if (ads.empty())
        return;
    const platform::AdOnScreen& ad = ads.front();
    const float unit = screenHeight / 100.0f;
    const platform::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    const platform::Color grey{0.65f, 0.68f, 0.78f, 1.0f};
    draw.FillRect({0.0f, 0.0f, screenWidth, screenHeight}, Rgb(kBackground));
    // A stand-in for the advertiser's picture.
    const float pictureSide = std::min(screenWidth * 0.7f, 36.0f * unit);
    draw.FillRect({(screenWidth - pictureSide) / 2.0f, 22.0f * unit, pictureSide, pictureSide},
                  {0.20f, 0.45f, 0.85f, 1.0f});
    draw.Text("Advertisement", screenWidth / 2.0f, 10.0f * unit, 5.0f * unit, white);
    draw.Text(ad.rewarded ? "Rewarded video" : "Interstitial", screenWidth / 2.0f, 16.0f * unit,
              3.0f * unit, grey);
    if (!ad.closable) {
        // Rounded up, so 4.2 seconds left reads "5 s"; the floor of 1 below keeps "0 s" from
        // showing while the ad still cannot be closed.
        const int seconds = static_cast<int>(std::ceil(ad.remainingSeconds));
        draw.Text(fmt::format("{} s", std::max(seconds, 1)), screenWidth / 2.0f, 66.0f * unit,
                  4.0f * unit, white);
        draw.Text(ad.rewarded ? "Watch to the end for the reward" : "You can close it soon",
                  screenWidth / 2.0f, 90.0f * unit, 2.6f * unit, grey);
        return;
    }
    if (ad.rewarded) {
        draw.Text(ad.rewardEarned ? "Reward earned" : "No reward", screenWidth / 2.0f, 66.0f * unit,
                  4.0f * unit, ad.rewardEarned ? platform::Color{0.35f, 0.9f, 0.4f, 1.0f} : grey);
    }
    const platform::ScreenRect close = CloseButton(screenWidth, screenHeight);
    draw.FillRect(close, Rgb(kCloseColour));
    draw.Text("Close", close.x + close.width / 2.0f, close.y + close.height / 2.0f, 4.0f * unit,
              white);
}
