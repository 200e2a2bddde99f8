#pragma once

#include <string>

namespace platform {

// Event data of events that carry none (an advertisement closed).
struct AdEventArgs {};

// What a rewarded advertisement pays: a type named by the ad unit's setup and an amount.
struct Reward {
    std::string type;
    double amount = 0.0;
    bool operator==(const Reward&) const = default;
};

}  // namespace platform
