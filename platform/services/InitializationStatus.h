#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace platform {

enum class AdapterState { NotReady, Ready };

// State of one of the ad network's mediation adapters when initialisation completed.
struct AdapterStatus {
    std::string name;
    AdapterState state = AdapterState::NotReady;
    std::string description;
};

// What the ad network's initialisation completion receives.
struct InitializationStatus {
    std::vector<AdapterStatus> adapters;

    // True when there is at least one adapter and every one is ready.
    bool AllReady() const {
        return !adapters.empty() &&
               std::all_of(adapters.begin(), adapters.end(), [](const AdapterStatus& adapter) {
                   return adapter.state == AdapterState::Ready;
               });
    }
};

}  // namespace platform
