/*
 * Lays the keys of a JSON object over a set of base settings. Parse walks the keys and the helpers
 * check each value before converting it. The first bad value or unknown key throws a Problem,
 * which Parse catches and returns as the error text, so callers get either complete settings or a
 * message.
 */
#include "app/runner/AdScriptSettings.h"

#include <fmt/format.h>

#include <cmath>

namespace AdScriptSettings {
namespace {

using nlohmann::json;

constexpr double kMaxSeconds = 86400.0;

// Thrown by the helpers and caught in Parse by this exact type; an exception of the JSON library
// would pass through, so types are checked before each get.
struct Problem {
    std::string text;
};

double Seconds(const json& value, const std::string& key) {
    if (!value.is_number())
        throw Problem{fmt::format("\"ads\" \"{}\": must be a number of seconds", key)};
    const double seconds = value.get<double>();
    // Both bounds are allowed: 0 and 86400 pass, -0.5 and 86400.5 do not. NaN compares false with
    // either bound, hence the finite test.
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > kMaxSeconds) {
        throw Problem{
            fmt::format("\"ads\" \"{}\": must be between 0 and {} seconds", key, kMaxSeconds)};
    }
    return seconds;
}

// A number selects Rate even at the ends: 0.25 gives Rate with 0.25, and 1 gives Rate with 1, not
// Always. The two words leave fillRate as it was.
void ReadFill(const json& value, platform::LocalAdNetworkSettings& settings) {
    if (value.is_string() && value.get<std::string>() == "always") {
        settings.fill = platform::AdFill::Always;
    } else if (value.is_string() && value.get<std::string>() == "never") {
        settings.fill = platform::AdFill::Never;
    } else if (value.is_number() && std::isfinite(value.get<double>()) &&
               value.get<double>() >= 0.0 && value.get<double>() <= 1.0) {
        settings.fill = platform::AdFill::Rate;
        settings.fillRate = value.get<double>();
    } else {
        throw Problem{"\"ads\" \"fill\": must be \"always\", \"never\" or a chance in [0, 1]"};
    }
}

}  // namespace

std::variant<platform::LocalAdNetworkSettings, std::string> Parse(
    const json& ads, platform::LocalAdNetworkSettings base) {
    // An empty object is fine and returns the base unchanged; null is refused.
    if (!ads.is_object())
        return std::string("\"ads\" must be an object");
    try {
        for (const auto& [key, value] : ads.items()) {
            if (key == "initializeSeconds") {
                base.initializeDelaySeconds = Seconds(value, key);
            } else if (key == "loadSeconds") {
                base.loadDelaySeconds = Seconds(value, key);
            } else if (key == "showSeconds") {
                base.showSeconds = Seconds(value, key);
            } else if (key == "fill") {
                ReadFill(value, base);
            } else if (key == "earnReward") {
                // Only a JSON boolean will do; 0 and 1 are refused.
                if (!value.is_boolean())
                    throw Problem{"\"ads\" \"earnReward\": must be true or false"};
                base.userEarnsReward = value.get<bool>();
            } else if (key == "userCloses") {
                if (!value.is_boolean())
                    throw Problem{"\"ads\" \"userCloses\": must be true or false"};
                base.userClosesAfterShow = value.get<bool>();
            } else {
                // Refused rather than skipped, so that a misspelt key cannot quietly leave its
                // default in force.
                throw Problem{
                    fmt::format("\"ads\": unknown key \"{}\" (expected \"initializeSeconds\", "
                                "\"loadSeconds\", \"fill\", \"showSeconds\", \"earnReward\" "
                                "or \"userCloses\")",
                                key)};
            }
        }
    } catch (const Problem& problem) {
        // `base` is Parse's own copy, so values read before the error are dropped with it.
        return problem.text;
    }
    return base;
}

}  // namespace AdScriptSettings
