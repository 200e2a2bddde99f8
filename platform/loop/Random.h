#pragma once

#include <cassert>
#include <cstdint>

namespace platform {

// The engine's seeded generator (PCG32), the same sequence on every platform for a seed.
class Random {
  public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }

    void Seed(std::uint64_t seed) {
        state_ = 0;
        Next();
        state_ += seed;
        Next();
    }

    std::uint32_t Next() {
        const std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + kIncrement;
        const auto xorShifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
        const auto rotation = static_cast<std::uint32_t>(old >> 59U);
        return (xorShifted >> rotation) | (xorShifted << ((32U - rotation) & 31U));
    }

    // Uniform integer in [min, max). Returns min when the range is empty.
    int Range(int min, int max) {
        if (max <= min)
            return min;
        const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
        // Rejection keeps it unbiased.
        const std::uint32_t limit = (0U - span) % span;
        std::uint32_t value;
        do {
            value = Next();
        } while (value < limit);
        return static_cast<int>(static_cast<std::int64_t>(min) + value % span);
    }

    // Uniform float in [0, 1).
    float Value() { return static_cast<float>(Next() >> 8U) * (1.0f / 16777216.0f); }

  private:
    static constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
    std::uint64_t state_ = 0;
};

}  // namespace platform
