#pragma once

// Where the page's run keeps its files in emscripten's file system.
//
// The saved progress lives in one folder, kWebSaveFolder, that the page's pre-run hook
// (web/pre.js, runnerMountSave) prepares before the program starts: the place to mount a
// persistent file system there. The store file is opened only after that hook has run.
inline constexpr const char* kWebSaveFolder = "/save";
inline constexpr const char* kWebStoreFile = "/save/runner.db";
// The packaged assets folder (tools/build-web packs assets/ and the font there).
inline constexpr const char* kWebAssetsFolder = "/assets";
inline constexpr const char* kWebFontFile = "/assets/Fonts/DejaVuSans.ttf";
// The run's trace: the headless runner's JSON lines, read by window.runnerTest.events().
inline constexpr const char* kWebTraceFile = "/run/trace.jsonl";
