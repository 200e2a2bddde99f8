/*
 * Computes a burst's particles from time and a seed, keeping no state between calls: Compute finds
 * the current cycle and the age within it, then hashes seed, cycle and particle index through Unit
 * to choose each direction and speed.
 */
#include "platform/render/ParticleBurst.h"

#include <cmath>
#include <numbers>

namespace platform::render {
namespace {

// A small integer hash, mapped to [0, 1).
float Unit(std::uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    // Only the top 24 bits are kept, which a float holds exactly, so the result cannot round up to
    // 1.
    return static_cast<float>(value >> 8) / static_cast<float>(1U << 24);
}

constexpr float kSpeed = 2.6f;     // world units per second
constexpr float kGravity = -5.0f;  // world units per second squared

}  // namespace

void ParticleBurst::Compute(float elapsedSeconds, std::uint32_t seed, std::vector<Particle>& out) {
    out.clear();
    // The negated test also turns away NaN, leaving `out` empty.
    if (!(elapsedSeconds >= 0.0f))
        return;
    // At 2.0 seconds, cycle is 2, age 0.2 and life about 0.22.
    const float cycle = std::floor(elapsedSeconds / kLifetimeSeconds);
    const float age = elapsedSeconds - cycle * kLifetimeSeconds;
    const float life = age / kLifetimeSeconds;
    // Each burst differs from the one before it.
    const std::uint32_t burst = seed * 7919U + static_cast<std::uint32_t>(cycle) * 104729U;
    for (int i = 0; i < kCount; ++i) {
        const std::uint32_t key = burst + static_cast<std::uint32_t>(i) * 2654435761U;
        const float angle = 2.0f * std::numbers::pi_v<float> * Unit(key);
        const float rise = 0.4f + 0.6f * Unit(key + 1);
        const float speed = kSpeed * (0.6f + 0.4f * Unit(key + 2));
        const Vec3 direction = Vec3{std::cos(angle), rise, std::sin(angle)}.Normalized() * speed;
        Vec3 offset = direction * age;
        offset.y += 0.5f * kGravity * age * age;
        out.push_back({offset, kStartSize * (1.0f - life)});
    }
}

}  // namespace platform::render
