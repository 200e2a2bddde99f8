#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/services/Analytics.h"

namespace platform {

// One recorded advertisement event.
struct RecordedAdEvent {
    AdAction action = AdAction::Request;
    AdType adType = AdType::RewardedVideo;
    std::string sdkName;
    std::string placement;
    bool operator==(const RecordedAdEvent&) const = default;
};

// In-memory analytics for tests and runs that keep no file: records every event in order.
// Thread-safe. Events before Initialize are recorded too (a test can check the order with
// InitializedBeforeFirstEvent).
class MemoryAnalytics final : public Analytics {
  public:
    void Initialize() override;
    void AdEvent(AdAction action, AdType adType, std::string_view sdkName,
                 std::string_view placement) override;

    std::vector<RecordedAdEvent> Events() const;
    int InitializeCount() const;
    // False when an event arrived before the first Initialize.
    bool InitializedBeforeFirstEvent() const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<RecordedAdEvent> events_;
    int initializeCount_ = 0;
    bool eventBeforeInitialize_ = false;
};

}  // namespace platform
