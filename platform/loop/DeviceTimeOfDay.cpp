/*
 * Converts the system clock to local time and returns the seconds since midnight, or 0 if the
 * conversion fails.
 */
#include "platform/loop/DeviceTimeOfDay.h"

#include <ctime>

namespace platform {

std::int32_t DeviceTimeOfDay::SecondsOfDay() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return 0;
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace platform
