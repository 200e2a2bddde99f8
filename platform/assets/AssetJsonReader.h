#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/assets/ValueReader.h"

namespace platform {

// Limits of one asset file's JSON. They bound the memory a file can take while it is parsed
// (each value costs a few dozen bytes however short its text) and keep a hostile file from
// exhausting the stack: the tree is built without recursion and freed by the library without
// recursion, but later passes walk it.
struct AssetJsonLimits {
    std::size_t maxValues = 8'000'000;  // every number, string, object, array, true/false/null
    std::size_t maxDepth = 1'000;       // arrays and objects inside each other
};

// Parses the text of one asset file (comments allowed). A key that appears twice in one object
// is an error, as is going past a limit. Returns an empty string and fills `out`, or the
// problem in words ("bad JSON at line 3, column 5: ...", "bad JSON: the key ...").
std::string ParseAssetJson(std::string_view text, AssetJson& out,
                           const AssetJsonLimits& limits = {});

}  // namespace platform
