#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/Vec3.h"

namespace platform::render {

// The particles of a playing effect at a moment: a burst of small bits thrown out from the
// effect's position and falling, started again every kLifetimeSeconds while it plays. Only
// the elapsed time and a seed choose them, so the same moment always looks the same.
class ParticleBurst {
  public:
    static constexpr int kCount = 14;
    static constexpr float kLifetimeSeconds = 0.9f;
    static constexpr float kStartSize = 0.18f;  // world units, shrinking to 0

    struct Particle {
        Vec3 offset;  // from the effect's world position
        float size;   // world units
    };

    // Replaces `out` with the particles `elapsedSeconds` after playing started.
    static void Compute(float elapsedSeconds, std::uint32_t seed, std::vector<Particle>& out);
};

}  // namespace platform::render
