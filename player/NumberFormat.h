#pragma once

#include <cstdint>
#include <string>

// Short texts for health numbers on the world labels above the runner and the enemies.
class NumberFormat {
  public:
    // Up to 999 (and every negative number) in full; up to 999,999 as thousands with one
    // decimal and "K"; from 1,000,000 as whole millions (truncated) with ".0" and "B".
    // Uses the locale's decimal separator.
    static std::string FormatCompact(std::int32_t number);
};
