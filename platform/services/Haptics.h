#pragma once

#include <string_view>

namespace platform {

// The kinds of touch feedback the game asks for. There is deliberately no plain vibration: a
// device without haptics plays nothing.
enum class HapticType {
    Selection,    // a light tick, as when a picker moves by one item
    LightImpact,  // a short, soft knock
};

// Stable text name of a haptic type ("selection", "light_impact"), used in traces.
constexpr std::string_view HapticTypeName(HapticType type) {
    switch (type) {
        case HapticType::Selection:
            return "selection";
        case HapticType::LightImpact:
            return "light_impact";
    }
    return "unknown";
}

// The device's haptics. Provided to the scene's ServiceRegistry as `Haptics`; called from the
// main thread. Play never fails: a device that cannot play a type ignores it.
class Haptics {
  public:
    virtual ~Haptics() = default;
    virtual void Play(HapticType type) = 0;
};

}  // namespace platform
