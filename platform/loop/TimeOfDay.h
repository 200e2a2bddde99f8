#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where the game reads the local time of day (a run's start time is stored as text). The window
// reads the device's clock (DeviceTimeOfDay); headless runs use a FixedTimeOfDay, which starts
// at a given time and advances with game time, so that a run is a function of its inputs.
// Provided to a scene's services by the Engine.
class TimeOfDay {
  public:
    static constexpr std::int32_t kSecondsPerDay = 24 * 60 * 60;

    virtual ~TimeOfDay() = default;

    // Seconds since local midnight now, 0 to kSecondsPerDay - 1.
    virtual std::int32_t SecondsOfDay() const = 0;

    // SecondsOfDay() in the time format of the process's LC_TIME locale (strftime "%X"):
    // "14:03:27" in the C locale.
    std::string Text() const { return Format(SecondsOfDay()); }

    static std::string Format(std::int32_t secondsOfDay);
    // "HH:MM:SS" (24-hour clock, two digits each) to seconds since midnight; nothing when the
    // text is not such a time.
    static std::optional<std::int32_t> Parse(std::string_view text);
};

}  // namespace platform
