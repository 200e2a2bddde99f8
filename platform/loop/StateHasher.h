#pragma once

#include <cstdint>
#include <string_view>
#include "platform/compat/BitCast.h"

namespace platform {

// A running 64-bit FNV-1a hash of exact values, for telling world states apart: floats count by
// their bits (so -0 and 0 differ, as they may in what follows from them), texts by their bytes
// and their length.
class StateHasher {
  public:
    void Add(std::uint64_t value) {
        for (int shift = 0; shift < 64; shift += 8)
            AddByte(static_cast<std::uint8_t>(value >> shift));
    }
    void Add(std::int64_t value) { Add(static_cast<std::uint64_t>(value)); }
    void Add(std::uint32_t value) { Add(std::uint64_t{value}); }
    void Add(std::int32_t value) { Add(static_cast<std::uint64_t>(std::int64_t{value})); }
    void Add(bool value) { AddByte(value ? 1 : 0); }
    void Add(float value) { Add(std::uint64_t{platform::BitCast<std::uint32_t>(value)}); }
    void Add(double value) { Add(platform::BitCast<std::uint64_t>(value)); }
    void Add(std::string_view text) {
        Add(static_cast<std::uint64_t>(text.size()));
        for (const char c : text)
            AddByte(static_cast<std::uint8_t>(c));
    }

    std::uint64_t Value() const { return hash_; }

  private:
    void AddByte(std::uint8_t byte) {
        hash_ ^= byte;
        hash_ *= 0x100000001b3ULL;
    }
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace platform
