#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/LocalAdNetworkSettings.h"

namespace platform {

// The ad unit the game shows for each kind of advertisement. Empty means "not configured":
// such an ad never fills.
struct AdUnitIds {
    std::string rewarded;
    std::string interstitial;
    std::string banner;
};

// The advertising configuration read at start.
struct AdConfig {
    AdUnitIds adUnits;
    LocalAdNetworkSettings localNetwork;
};

// ParseAdConfig and LoadAdConfig always return a usable config: a field that is missing keeps
// its default; a field that is wrong keeps its default and adds an error naming the file and the
// field. A file that cannot be read or parsed gives the defaults and one error.
struct AdConfigResult {
    AdConfig config;
    std::vector<std::string> errors;
    bool Ok() const { return errors.empty(); }
};

// The file is a JSON object, every key optional:
//   {
//     "adUnits": {"rewarded": "pub-0000000000000001/1000000001",
//                 "interstitial": "pub-0000000000000001/1000000002", "banner": ""},
//     "localNetwork": {"initializeDelaySeconds": 0.5, "loadDelaySeconds": 1.0,
//                      "fill": "always" | "never" | "rate", "fillRate": 0.8, "fillSeed": 7,
//                      "showSeconds": 2.0, "userEarnsReward": true,
//                      "reward": {"type": "coins", "amount": 1}, "manualTime": false}
//   }
// An ad unit id must be empty or pass IsValidAdUnitId. Unknown keys are errors (a misspelt key
// would otherwise be silently ignored).
AdConfigResult ParseAdConfig(std::string_view jsonText, std::string_view sourceName);
AdConfigResult LoadAdConfig(const std::filesystem::path& path);

// The ad network's published form of an ad unit id: a publisher account id (letters, digits,
// '-' and '_', at most 64 characters), a slash, and a ten-digit unit number.
bool IsValidAdUnitId(std::string_view adUnitId);

}  // namespace platform
