#pragma once

#include <string_view>

namespace platform {

// Why a click did or did not run a button's handler.
enum class ClickStatus {
    kClicked,    // the handler ran
    kHidden,     // the button's object is inactive in the hierarchy, or its canvas is disabled
    kDisabled,   // the button is not interactable
    kNoHandler,  // no handler is bound, or the handler's target component is gone
    kNoButton,   // the object has no Button
    kNotFound,   // no object at the given path
};

struct ClickResult {
    ClickStatus status = ClickStatus::kNoButton;

    bool Handled() const { return status == ClickStatus::kClicked; }
    // "clicked", "hidden", "disabled", "no handler", "no button" or "not found".
    std::string_view Reason() const;
    bool operator==(const ClickResult&) const = default;
};

}  // namespace platform
