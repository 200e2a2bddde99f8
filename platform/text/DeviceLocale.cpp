/*
 * Reads and switches the process-wide LC_NUMERIC and LC_TIME categories through setlocale, leaving
 * the other categories alone.
 */
#include "platform/text/DeviceLocale.h"

#include <clocale>

namespace platform {

namespace {
std::string Current(int category) {
    // A null name only queries. The result is copied into a string because a later setlocale call
    // may overwrite it.
    const char* name = std::setlocale(category, nullptr);
    return name != nullptr ? name : "C";
}
}  // namespace

std::string DeviceLocale::Adopt(const std::string& name) {
    const std::string numeric = Current(LC_NUMERIC);
    if (std::setlocale(LC_NUMERIC, name.c_str()) == nullptr)
        return "the locale \"" + name + "\" is not installed (see `locale -a`)";
    if (std::setlocale(LC_TIME, name.c_str()) == nullptr) {
        // Numbers were already switched, so they go back for a failed call to change nothing.
        std::setlocale(LC_NUMERIC, numeric.c_str());
        return "the locale \"" + name + "\" has no time format installed";
    }
    return {};
}

std::string DeviceLocale::NumericName() {
    return Current(LC_NUMERIC);
}

std::string DeviceLocale::TimeName() {
    return Current(LC_TIME);
}

DeviceLocale::Scope::Scope() : numeric_(Current(LC_NUMERIC)), time_(Current(LC_TIME)) {}

DeviceLocale::Scope::~Scope() {
    std::setlocale(LC_NUMERIC, numeric_.c_str());
    std::setlocale(LC_TIME, time_.c_str());
}

}  // namespace platform
