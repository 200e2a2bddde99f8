#pragma once

#include <cstdint>

// Bounds of a headless run, shared by the command line and the run script: anything beyond them
// is refused as a usage or script error rather than tried.
namespace RunLimits {

// Frame length of the headless runner.
inline constexpr double kFrameSeconds = 1.0 / 60.0;
// The longest run (`--seconds`) and so the latest time a script action may name, in game
// seconds: one day.
inline constexpr double kMaxRunSeconds = 24.0 * 60.0 * 60.0;
// A run script larger than this is refused unread.
inline constexpr std::uintmax_t kMaxScriptBytes = 16u * 1024u * 1024u;
// Arrays and objects nested deeper than this in a run script are refused before parsing.
inline constexpr int kMaxScriptDepth = 32;
// Largest "loadFrames" of a script: a background load handed over a whole run later.
inline constexpr std::int64_t kMaxLoadFrames = static_cast<std::int64_t>(kMaxRunSeconds * 60.0);

}  // namespace RunLimits
