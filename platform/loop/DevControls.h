#pragma once

#include <algorithm>
#include <cmath>

namespace platform {

// The developer's hold on the clock of a windowed run: pause, one frame at a time, slow motion.
// The developer overlay sets the fields; the window loop, which steps game frames of a fixed
// length, asks TakeFrame once per shown frame whether to step one now. Game frames keep their
// length, so a run slowed or stepped by hand still records and replays frame for frame. Main
// thread only.
struct DevControls {
    bool paused = false;
    // Asks for one frame while paused; cleared once that frame is taken.
    bool stepOne = false;
    // Game frames per shown frame, used clamped to [kMinSlowMotion, 1]; NaN reads 1.
    float slowMotion = 1.0f;

    static constexpr float kMinSlowMotion = 0.05f;

    float EffectiveSlowMotion() const {
        return std::isnan(slowMotion) ? 1.0f : std::clamp(slowMotion, kMinSlowMotion, 1.0f);
    }

    // Whether to step one game frame in this shown frame. Paused: only when stepOne is set,
    // which this clears. Running: every shown frame at full speed; at a slow motion of s, s of
    // the shown frames, spread evenly (0.25: every fourth). A stepOne while running is dropped.
    bool TakeFrame() {
        if (paused) {
            const bool step = stepOne;
            stepOne = false;
            return step;
        }
        stepOne = false;
        credit_ += EffectiveSlowMotion();
        if (credit_ < kWholeFrame)
            return false;
        credit_ = std::min(credit_ - 1.0f, 1.0f);
        return true;
    }

  private:
    // Float sums of 0.1 fall a hair short of 1: a frame is due a little before exactly 1.
    static constexpr float kWholeFrame = 1.0f - 1e-4f;
    float credit_ = 0.0f;
};

}  // namespace platform
