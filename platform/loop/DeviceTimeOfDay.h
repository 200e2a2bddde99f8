#pragma once

#include "platform/loop/TimeOfDay.h"

namespace platform {

// The device's local time of day, for the window.
class DeviceTimeOfDay final : public TimeOfDay {
  public:
    std::int32_t SecondsOfDay() const override;
};

}  // namespace platform
