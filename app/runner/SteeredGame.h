#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "flow/LevelListOverride.h"
#include "platform/engine/Engine.h"

// The main scene with the given levels in rotation, the run started and a finger steering left
// and right as a player does: the game the benchmarks measure. Every level is loaded once before
// the scene, so one that does not load is an error rather than an empty track to measure.
class SteeredGame {
  public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    SteeredGame(const std::filesystem::path& assets, std::vector<std::string> levels);

    // Empty once the run has started; otherwise what went wrong.
    const std::string& Error() const { return error_; }
    platform::Engine& GetEngine() { return engine_; }
    const platform::Engine& GetEngine() const { return engine_; }

    // One frame of 1/60 s with the finger moved on its swing.
    void Frame();

  private:
    platform::Engine engine_;
    LevelListOverride levels_;
    std::string error_;
    int frame_ = 0;
};
