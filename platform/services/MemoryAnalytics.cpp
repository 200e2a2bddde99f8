/*
 * Appends ad events to a list under one mutex, which also guards the initialize count and the
 * early-event flag.
 */
#include "platform/services/MemoryAnalytics.h"

namespace platform {

void MemoryAnalytics::Initialize() {
    std::lock_guard lock(mutex_);
    ++initializeCount_;
}

void MemoryAnalytics::AdEvent(AdAction action, AdType adType, std::string_view sdkName,
                              std::string_view placement) {
    std::lock_guard lock(mutex_);
    // Once set, the flag stays set through a later Initialize; Clear resets it.
    if (initializeCount_ == 0)
        eventBeforeInitialize_ = true;
    events_.push_back({action, adType, std::string(sdkName), std::string(placement)});
}

std::vector<RecordedAdEvent> MemoryAnalytics::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

int MemoryAnalytics::InitializeCount() const {
    std::lock_guard lock(mutex_);
    return initializeCount_;
}

bool MemoryAnalytics::InitializedBeforeFirstEvent() const {
    std::lock_guard lock(mutex_);
    return !eventBeforeInitialize_;
}

// The initialize count is kept, so after one Initialize and a Clear, new events do not count as
// early.
void MemoryAnalytics::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    eventBeforeInitialize_ = false;
}

}  // namespace platform
