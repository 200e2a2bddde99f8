#pragma once

class PlaySession;
class WindowFrame;

namespace platform {
class WebCanvas;
}

// What the page's `window.runnerTest` reads (web/runner-test.js): the run's frame count and
// pause, the stored level, and where a UI object is drawn. Read only: nothing here changes the
// game, so the page carries it in production too.
//
// The page's run registers itself once it has started; before that (and after the run ends)
// every read answers as "no run". The objects must outlive their registration.
void SetWebTestTarget(PlaySession* session, WindowFrame* frame, platform::WebCanvas* canvas);
// The first frame has been drawn (the page hides its loading line then).
void SetWebTestFirstFrameDrawn();
