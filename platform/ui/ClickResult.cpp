/*
 * Turns a click status into fixed text; the views point at string literals, so they stay valid for
 * the whole run.
 */
#include "platform/ui/ClickResult.h"

namespace platform {

std::string_view ClickResult::Reason() const {
    switch (status) {
        case ClickStatus::kClicked:
            return "clicked";
        case ClickStatus::kHidden:
            return "hidden";
        case ClickStatus::kDisabled:
            return "disabled";
        case ClickStatus::kNoHandler:
            return "no handler";
        case ClickStatus::kNoButton:
            return "no button";
        case ClickStatus::kNotFound:
            return "not found";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

}  // namespace platform
