#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// Interns text ids as small numbers, so a sequence carries a number however long its id is and
// setting or matching an id already seen does not allocate. Number 0 is "no id". Ids stay
// interned for the table's lifetime (a game uses a small fixed set of them).
class IdTable {
  public:
    static constexpr std::uint32_t kNone = 0;

    // The number of `id`, added on first use. The empty text is kNone.
    std::uint32_t Intern(std::string_view id);
    // The number of `id`, or kNone if it was never interned.
    std::uint32_t Find(std::string_view id) const;

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> numbers_;
};

}  // namespace platform
