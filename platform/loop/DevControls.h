#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

// The developer's hold on the clock of a windowed run: pause, one frame at a time, slow motion.
// The developer overlay sets the fields; the window loop asks NextFrameNanoseconds how long a
// frame to step for the time that really passed. Main thread only.
struct DevControls {
    bool paused = false;
    // Asks for one frame while paused; cleared once that frame is handed out.
    bool stepOne = false;
    // Game seconds per real second, used clamped to [kMinSlowMotion, 1]; NaN reads 1.
    float slowMotion = 1.0f;

    static constexpr float kMinSlowMotion = 0.05f;

    float EffectiveSlowMotion() const {
        return std::isnan(slowMotion) ? 1.0f : std::clamp(slowMotion, kMinSlowMotion, 1.0f);
    }

    // The length of the game frame to step now, in nanoseconds, for a frame of
    // `realNanoseconds` of wall clock; 0 means step no frame. Paused: 0, or `stepNanoseconds`
    // (one frame of the runtime's own length) when stepOne is set, which clears it. Running: the
    // real time scaled by the slow motion, at least 1 ns for a real frame of at least 1 ns.
    std::int64_t NextFrameNanoseconds(std::int64_t realNanoseconds, std::int64_t stepNanoseconds) {
        if (paused) {
            if (!stepOne)
                return 0;
            stepOne = false;
            return stepNanoseconds;
        }
        stepOne = false;
        if (realNanoseconds <= 0)
            return 0;
        const auto scaled =
            static_cast<std::int64_t>(static_cast<double>(realNanoseconds) * EffectiveSlowMotion());
        return std::max<std::int64_t>(scaled, 1);
    }
};

}  // namespace platform
