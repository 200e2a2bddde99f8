#pragma once

#include <cstdint>
#include <limits>

namespace platform {

// a + b held within the range of int, for counters that must not wrap (or overflow, which is
// undefined behaviour) when they reach the end of it.
constexpr int SaturatingAdd(int a, int b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

}  // namespace platform
