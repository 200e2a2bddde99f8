#pragma once

#include <string>
#include <vector>

#include "platform/assets/AssetError.h"
#include "platform/scene/Prefab.h"

namespace platform {

// What a load returns: either the asset, ready to instance, or the list of every problem found.
// Exactly one of the two is set.
struct AssetResult {
    PrefabPtr prefab;
    std::vector<AssetError> errors;

    bool Ok() const { return prefab != nullptr; }
    explicit operator bool() const { return Ok(); }
    // The errors, one per line.
    std::string ErrorText() const {
        std::string text;
        for (const AssetError& error : errors)
            text += error.ToString() + "\n";
        return text;
    }
};

}  // namespace platform
