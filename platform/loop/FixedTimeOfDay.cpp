/*
 * Adds the elapsed whole game seconds to the start time and wraps the sum into one day.
 */
#include "platform/loop/FixedTimeOfDay.h"

namespace platform {

std::int32_t FixedTimeOfDay::SecondsOfDay() const {
    const std::int64_t elapsed = clock_->TimeNanoseconds() / Clock::kNanosecondsPerSecond;
    const std::int64_t day = TimeOfDay::kSecondsPerDay;
    // Adding day before the second remainder brings a negative sum into range.
    return static_cast<std::int32_t>(((start_ + elapsed) % day + day) % day);
}

}  // namespace platform
