#pragma once

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/services/LocalAdNetworkSettings.h"

// The "ads" object of a run script: how the local ad network behaves in the run.
//   "ads": {"initializeSeconds": 0.5,  // start of the SDK until its completion
//           "loadSeconds": 1.0,        // a load until its ad is ready (or found none)
//           "fill": "always",          // "always", "never", or the chance of a fill in [0, 1]
//           "showSeconds": 2.0,        // an ad on screen closes by itself after this
//           "earnReward": true,        // a rewarded ad that runs to its end pays its reward
//           "userCloses": false}       // an ad waits for the user's close after its show time
// Every key is optional; the others keep the defaults above. Times are game seconds in
// [0, 86400]. A fill chance draws from a generator seeded with the run's --seed.
namespace AdScriptSettings {

// Reads `ads` over `base`; an error names the key and what is wrong with it.
std::variant<platform::LocalAdNetworkSettings, std::string> Parse(
    const nlohmann::json& ads, platform::LocalAdNetworkSettings base = {});

}  // namespace AdScriptSettings
