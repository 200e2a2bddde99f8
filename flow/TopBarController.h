#pragma once

#include <vector>

#include "platform/scene/Manager.h"
#include "platform/scene/Ref.h"

namespace platform {
class Animator;
class Image;
class Random;
class Text;
class TweenEngine;
}  // namespace platform

// The heads-up display at the top of the screen: progress between the level's markers, the
// level number, the coin/crystal counter, the magnet countdown and the streak messages.
class TopBarController : public platform::Manager<TopBarController> {
  public:
    platform::Ref<platform::Image> progressRun;
    platform::ObjectRef progressBar;
    platform::ObjectRef lengthStart;
    platform::ObjectRef lengthEnd;
    platform::Ref<platform::Text> crystalsTxt;
    platform::Ref<platform::Text> levelTxt;
    platform::Ref<platform::Text> mainPopupLevelTxt;
    platform::ObjectRef timerContainer;
    platform::Ref<platform::Text> timerTxt;
    // On the object that holds the streak messages; a message shows while that object is visible.
    platform::Ref<platform::Animator> messagesAnimator;
    std::vector<platform::Ref<platform::Text>> messagesTxt;
    // Absorptions in a row that bring a message.
    int messageCount = 3;
    int messageStreak = 0;
    int shownMessage = 0;

    template <class D>
    static void Describe(D& d) {
        d.Field("progressRun", &TopBarController::progressRun);
        d.Field("progressBar", &TopBarController::progressBar);
        d.Field("lengthStart", &TopBarController::lengthStart);
        d.Field("lengthEnd", &TopBarController::lengthEnd);
        d.Field("crystalsTxt", &TopBarController::crystalsTxt);
        d.Field("levelTxt", &TopBarController::levelTxt);
        d.Field("mainPopupLevelTxt", &TopBarController::mainPopupLevelTxt);
        d.Field("timerContainer", &TopBarController::timerContainer);
        d.Field("timerTxt", &TopBarController::timerTxt);
        d.Field("messagesAnimator", &TopBarController::messagesAnimator);
        d.Field("messagesTxt", &TopBarController::messagesTxt);
        d.Field("messageCount", &TopBarController::messageCount);
    }

    void Created() override;
    // Progress, every frame: (zPlayer - zStart) / (zEnd - zStart), clamped by the image to
    // [0, 1]. Markers at the same depth, or a missing marker or player, give an empty bar.
    void Tick(float deltaSeconds) override;

    // levelTxt = the level number; mainPopupLevelTxt = "Level: " and the number.
    void UpdateLevelTxt(int level);
    // One contact of the player: 1 or more counts an absorption, 0 or less breaks the streak.
    // A streak that reaches messageCount while no message shows starts one: the holder of
    // messagesAnimator is shown with one label of messagesTxt chosen at random, for 2.5 s (the
    // "messageSequence" tween). With no labels the holder shows alone.
    void CollideEnemy(int value);
    // True while a streak message is on screen.
    bool IsMessageShowing() const;
    // Takes a message off the screen at once (a level load does this: its reset kills the
    // tween that would have hidden it).
    void HideMessage();

  private:
    platform::TweenEngine* tweens_ = nullptr;
    platform::Random* random_ = nullptr;
};
