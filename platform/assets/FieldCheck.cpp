/*
 * Builds value checks as pairs: a description that words the rule, and a test that returns an
 * empty string to accept a value or a message saying why it is refused. A value of another type
 * than the test looks for is accepted. The tests capture their limits by value because they
 * outlive the call that made them.
 */
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/assets/FieldSchema.h"

namespace platform {

FieldCheck FieldCheck::Range(float minimum, float maximum) {
    FieldCheck check;
    check.description = fmt::format("in [{}, {}]", minimum, maximum);
    check.test = [minimum, maximum](const Value& value) -> std::string {
        const float* number = std::get_if<float>(&value.data);
        if (number == nullptr)
            return {};
        // Written so that NaN, which compares false both ways, is refused as well.
        if (*number >= minimum && *number <= maximum)
            return {};
        return fmt::format("{} is outside [{}, {}]", *number, minimum, maximum);
    };
    return check;
}

FieldCheck FieldCheck::Positive() {
    FieldCheck check;
    check.description = "above 0";
    check.test = [](const Value& value) -> std::string {
        const float* number = std::get_if<float>(&value.data);
        // Zero is refused, and so is NaN, which compares false.
        if (number == nullptr || *number > 0.0f)
            return {};
        return fmt::format("{} is not above 0", *number);
    };
    return check;
}

FieldCheck FieldCheck::OneOf(std::vector<std::string> choices) {
    FieldCheck check;
    std::string list;
    for (const std::string& choice : choices)
        list += (list.empty() ? "" : ", ") + choice;
    check.description = "one of " + list;
    // Moves choices away, so the joined list has to be built before this.
    check.test = [choices = std::move(choices), list](const Value& value) -> std::string {
        const std::string* text = std::get_if<std::string>(&value.data);
        if (text == nullptr)
            return {};
        // The comparison is exact: "left" does not match "Left", and with no choices every text is
        // refused.
        for (const std::string& choice : choices) {
            if (*text == choice)
                return {};
        }
        return "\"" + *text + "\" is not one of " + list;
    };
    return check;
}

}  // namespace platform
