#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/services/Haptics.h"

namespace platform {

// Local haptics backend for headless runs and tests: records each Play call in order and hands
// it to an optional observer (the headless runner traces haptics through it). Thread-safe; the
// observer is called on the caller's thread, outside the recorder's lock.
class RecordingHaptics final : public Haptics {
  public:
    using Observer = std::function<void(HapticType type)>;

    explicit RecordingHaptics(Observer observer = {}) : observer_(std::move(observer)) {}

    void Play(HapticType type) override;

    // Replaces the observer; an empty one turns forwarding off.
    void SetObserver(Observer observer);

    // Every call since construction or the last Clear, oldest first.
    std::vector<HapticType> Calls() const;
    int Count(HapticType type) const;
    int TotalCount() const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<HapticType> calls_;
    Observer observer_;
};

}  // namespace platform
