#pragma once

#include "app/runner/PlayCommand.h"

// `runner play --window`: the same run as headless (PlaySession), in an SDL2 window with
// OpenGL drawing, paced by the real clock.
//
// - The window opens portrait, 540 x 960 points, resizable and high-DPI aware; the game's
//   screen is its drawable size in pixels, and follows it when the window is resized.
// - One game frame of the fixed length (1/60 s) per drawn frame, paced to 60 a second (a slow
//   machine plays slower rather than skipping frames), so that a recording replays exactly.
//   --unpaced draws as fast as the machine can (scripted runs, tests, CI).
// - The mouse's left button is one finger, touches are fingers. Escape pauses (no game frames,
//   "Paused" drawn); F12 saves a screenshot into the `screenshots` folder of the user's data
//   folder (`$XDG_DATA_HOME/runner`, else `~/.local/share/runner`; the current folder when
//   neither is known); closing the window ends the run.
// - The local ad network's ads show as a full-screen card (AdCard) that waits for the user to
//   close it once its show time is over.
// - The user's locale at start (unless --locale or the script names one), and the device's time
//   of day at start, advancing with game time (unless --time-of-day or the script names one).
//
// Returns RunPlay's statuses, and kNoDisplay when no window could be opened (the reason is
// printed in one line).
int RunWindowPlay(PlayOptions options);

inline constexpr int kNoDisplay = 4;
