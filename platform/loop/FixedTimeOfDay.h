#pragma once

#include "platform/loop/Clock.h"
#include "platform/loop/TimeOfDay.h"

namespace platform {

// A time of day for headless runs: `startSecondsOfDay` when game time is 0, then advancing with
// the clock's game time (whole seconds, wrapping at midnight). The clock must outlive it.
class FixedTimeOfDay final : public TimeOfDay {
  public:
    // 12:00:00, the time of day of a headless run that is given none.
    static constexpr std::int32_t kDefaultStartSecondsOfDay = 12 * 3600;

    FixedTimeOfDay(const Clock& clock, std::int32_t startSecondsOfDay)
        : clock_(&clock), start_(startSecondsOfDay) {}

    std::int32_t SecondsOfDay() const override;

  private:
    const Clock* clock_;
    std::int32_t start_;
};

}  // namespace platform
