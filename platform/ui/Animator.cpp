/*
 * Keeps named booleans in a flat list searched linearly by exact name; SetBool overwrites a match
 * in place, so no name appears twice.
 */
#include "platform/ui/Animator.h"

namespace platform {

void Animator::SetBool(std::string_view name, bool value) {
    for (auto& [key, stored] : bools_) {
        if (key == name) {
            stored = value;
            return;
        }
    }
    bools_.emplace_back(std::string(name), value);
}

bool Animator::GetBool(std::string_view name) const {
    for (const auto& [key, stored] : bools_) {
        if (key == name)
            return stored;
    }
    return false;
}

}  // namespace platform
