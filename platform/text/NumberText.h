#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Number texts as the device shows them: plain decimal integers, and single-precision floats in
// the general format (at most seven significant digits, no trailing zeros), with the decimal
// separator of the user's locale (LC_NUMERIC, read when the process sets its locale).
class NumberText {
  public:
    // "-5", "1000000": no group separators.
    static std::string Integer(std::int64_t value);
    // 3 -> "3", 7.5 -> "7.5", 10/3 -> "3.333333".
    static std::string Float(float value);
    // The locale's decimal separator ("." in the C locale).
    static std::string DecimalSeparator();
    // Overrides the separator (tests, or a game setting); an empty text restores the locale's.
    static void SetDecimalSeparatorOverride(std::string separator);
};

}  // namespace platform
