/*
 * Converts between seconds since midnight and clock text. Format wraps its input into one day and
 * prints it in the process's locale, while Parse accepts just the fixed colon-separated form, so
 * the two are inverses only where the locale writes %X that way.
 */
#include "platform/loop/TimeOfDay.h"

#include <ctime>

namespace platform {

std::string TimeOfDay::Format(std::int32_t secondsOfDay) {
    // The second modulo lifts a negative remainder into the day: -1 stays -1, becomes 86399, and
    // prints as 23:59:59 in the C locale.
    const std::int32_t seconds =
        ((secondsOfDay % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
    std::tm time{};
    time.tm_hour = seconds / 3600;
    time.tm_min = seconds / 60 % 60;
    time.tm_sec = seconds % 60;
    // A day that exists, for formats that name more than the clock.
    time.tm_mday = 1;
    time.tm_year = 100;
    char text[64];
    // strftime returns 0 when the result does not fit, which gives an empty string.
    const std::size_t length = std::strftime(text, sizeof text, "%X", &time);
    return std::string(text, length);
}

std::optional<std::int32_t> TimeOfDay::Parse(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return std::nullopt;
    // A non-digit gives -1, which the range checks below reject.
    auto twoDigits = [&](std::size_t at) -> int {
        const char high = text[at];
        const char low = text[at + 1];
        if (high < '0' || high > '9' || low < '0' || low > '9')
            return -1;
        return (high - '0') * 10 + (low - '0');
    };
    const int hours = twoDigits(0);
    const int minutes = twoDigits(3);
    const int seconds = twoDigits(6);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

}  // namespace platform
