#pragma once

#include <cstdint>

#include "platform/compat/Threads.h"
#include "platform/services/AdEventArgs.h"

namespace platform {

// Whether loads of the local ad network find an ad.
enum class AdFill {
    Always,
    Never,
    Rate,  // each load fills with chance `fillRate`, drawn from a generator seeded with fillSeed
};

// How the local ad network behaves. Times are in seconds of its own clock (wall time, or the
// manual clock when `manualTime` is set); negative times count as 0.
struct LocalAdNetworkSettings {
    double initializeDelaySeconds = 0.5;  // Initialize until its completion
    double loadDelaySeconds = 1.0;        // Load until the ad is loaded (or found no fill)
    AdFill fill = AdFill::Always;
    double fillRate = 1.0;         // with AdFill::Rate, in [0, 1]
    std::uint64_t fillSeed = 1;    // with AdFill::Rate: same seed, same fill sequence
    double showSeconds = 2.0;      // Show until the reward and the close
    bool userEarnsReward = true;   // false: a rewarded ad closes without its reward
    Reward reward{"reward", 1.0};  // what a rewarded ad pays
    // As an ad on a device's screen: when its show time is over, a rewarded ad raises its
    // EarnedReward (when userEarnsReward) but neither kind closes until CloseShownAds, the user
    // pressing the ad's close button. False: an ad closes by itself at the end of its show time.
    bool userClosesAfterShow = false;
    // Manual clock for deterministic tests: nothing happens until LocalAdNetwork::AdvanceTime.
    // Read at construction only.
    bool manualTime = false;
    // The network's work on its own thread (true), or on the thread that calls AdvanceTime or
    // RunDueWork (false; the only choice in a build without threads). The events, their order
    // and their manual-clock times are the same. Read at construction only.
    bool ownThread = kWorkerThreadsAvailable;
};

}  // namespace platform
