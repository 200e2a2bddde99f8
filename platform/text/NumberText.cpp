#include "platform/text/NumberText.h"

#include <fmt/format.h>

#include <clocale>
#include <cmath>

namespace platform {

namespace {
std::string& SeparatorOverride() {
    static std::string separator;
    return separator;
}
}  // namespace

std::string NumberText::Integer(std::int64_t value) {
    return std::to_string(value);
}

std::string NumberText::DecimalSeparator() {
    if (!SeparatorOverride().empty())
        return SeparatorOverride();
    const std::lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr ||
        conventions->decimal_point[0] == '\0') {
        return ".";
    }
    return conventions->decimal_point;
}

void NumberText::SetDecimalSeparatorOverride(std::string separator) {
    SeparatorOverride() = std::move(separator);
}

std::string NumberText::Float(float value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // fmt formats in the C locale regardless of the process locale; the separator is swapped
    // in afterwards, so the result does not depend on global state beyond the separator.
    std::string text = fmt::format("{:.7g}", static_cast<double>(value));
    if (text == "-0")
        text = "0";
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos)
        text.replace(dot, 1, DecimalSeparator());
    return text;
}

}  // namespace platform
