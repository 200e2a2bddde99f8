/*
 * Appends each played haptic to a list and then calls the observer, with one mutex guarding both.
 */
#include "platform/services/RecordingHaptics.h"

#include <algorithm>

namespace platform {

void RecordingHaptics::Play(HapticType type) {
    Observer observer;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(type);
        // The copy stays callable if SetObserver replaces the original meanwhile, so a replaced
        // observer can still receive this one call.
        observer = observer_;
    }
    // Outside the lock, so an observer may read the recorder back.
    if (observer)
        observer(type);
}

void RecordingHaptics::SetObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::vector<HapticType> RecordingHaptics::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int RecordingHaptics::Count(HapticType type) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), type));
}

int RecordingHaptics::TotalCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(calls_.size());
}

// The observer stays set, so later calls are still forwarded.
void RecordingHaptics::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace platform
