#include "player/NumberFormat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text/NumberText.h"

namespace {

// The value rounded to seven significant digits, then to one decimal with halves away from
// zero, as a count of tenths. Works on the decimal digits so that 1.05 rounds up although the
// float 1.05f lies just below it.
std::int64_t TenthsOfSevenDigitValue(float value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.6e", static_cast<double>(value));  // d.dddddde±XX
    const char* exponentText = std::strchr(digits, 'e');
    const int exponent = std::atoi(exponentText + 1);
    std::int64_t mantissa = digits[0] - '0';  // seven digits: value = mantissa × 10^(exponent-6)
    for (const char* p = digits + 2; p < exponentText; ++p)
        mantissa = mantissa * 10 + (*p - '0');
    // tenths = mantissa × 10^(exponent - 5), rounded half away from zero.
    int shift = exponent - 5;
    if (shift >= 0) {
        while (shift-- > 0)
            mantissa *= 10;
        return mantissa;
    }
    std::int64_t divisor = 1;
    while (shift++ < 0)
        divisor *= 10;
    return (mantissa + divisor / 2) / divisor;
}

std::string WithOneDecimal(std::int64_t tenths, const char* suffix) {
    return platform::NumberText::Integer(tenths / 10) + platform::NumberText::DecimalSeparator() +
           std::to_string(tenths % 10) + suffix;
}

}  // namespace

std::string NumberFormat::FormatCompact(std::int32_t number) {
    if (number <= 999)
        return platform::NumberText::Integer(number);
    if (number <= 999'999) {
        const float thousands = static_cast<float>(number) / 1000.0f;
        return WithOneDecimal(TenthsOfSevenDigitValue(thousands), "K");
    }
    const std::int32_t millions = number / 1'000'000;
    return WithOneDecimal(static_cast<std::int64_t>(millions) * 10, "B");
}
