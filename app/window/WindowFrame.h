#pragma once

#include <vector>

#include "app/runner/PlaySession.h"
#include "app/window/WindowInput.h"
#include "platform/render/WindowExtent.h"
#include "platform/services/LocalAdNetwork.h"

namespace platform {
class SceneRenderer;
}

// One time round a window's loop, whatever the window is (the SDL window of WindowPlay, the
// page's canvas of the browser build): the game frame with the window's fingers and the ad
// card's close press, then the picture. The window feeds Input() its pointer events and
// SetSizes its sizes, calls Play when it may play a frame, then Draw.
//
// - A new drawable size reaches the game as a Screen step of the next frame (so a recording has
//   it); a size below 1 pixel (a minimised window) keeps the game's screen as it was.
// - While paused no game frame is played (fingers wait in Input) and "Paused" is drawn.
// - The local ad network's ad shows as AdCard; a press on its close button closes it.
class WindowFrame {
  public:
    WindowFrame(PlaySession& session, platform::SceneRenderer& renderer);

    WindowInput& Input() { return input_; }
    // Draws with another renderer from now on (one made again in a restored GL context).
    void SetRenderer(platform::SceneRenderer& renderer) { renderer_ = &renderer; }
    // The drawable's size in pixels and the window's in the units of its pointer positions
    // (SDL's points, the page's CSS pixels).
    void SetSizes(platform::WindowExtent pixels, platform::WindowExtent points);
    platform::WindowExtent Pixels() const { return pixels_; }
    // False while the window is minimised: nothing is drawn then.
    bool Drawable() const { return pixels_.width >= 1 && pixels_.height >= 1; }

    bool Paused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }

    // Plays one game frame with the input gathered since the last one (the caller checks
    // Paused() and the session's WantsFrame first).
    PlaySession::FrameResult Play();
    // Draws the game, the ad card and the pause line; the window then shows the picture.
    void Draw();

  private:
    PlaySession& session_;
    platform::SceneRenderer* renderer_;
    WindowInput input_;
    std::vector<RunScript::Step> pendingScreen_;
    platform::WindowExtent pixels_;
    bool paused_ = false;
    std::vector<platform::AdOnScreen> ads_;
};
