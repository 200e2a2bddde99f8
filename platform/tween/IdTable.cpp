/*
 * Numbers text ids in the order they are first interned.
 */
#include "platform/tween/IdTable.h"

namespace platform {

std::uint32_t IdTable::Intern(std::string_view id) {
    if (id.empty())
        return kNone;
    if (auto it = numbers_.find(id); it != numbers_.end())
        return it->second;
    // The first id gets 1, as 0 is kNone; entries are never erased, so size plus one is unused.
    const auto number = static_cast<std::uint32_t>(numbers_.size() + 1);
    numbers_.emplace(std::string(id), number);
    return number;
}

std::uint32_t IdTable::Find(std::string_view id) const {
    if (id.empty())
        return kNone;
    const auto it = numbers_.find(id);
    return it == numbers_.end() ? kNone : it->second;
}

}  // namespace platform
