#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/loop/FrameProfile.h"

namespace platform {

// One timed phase of FrameProfile, by name, for tools that list or plot them.
struct FramePhase {
    const char* name;
    std::int64_t FrameProfile::*nanoseconds;
};

// The phases of a frame in frame order, then the frame's total.
inline constexpr FramePhase kFramePhases[] = {
    {"input", &FrameProfile::inputNs},
    {"physics", &FrameProfile::physicsNs},
    {"ticks", &FrameProfile::ticksNs},
    {"tweens and routines", &FrameProfile::tweensAndRoutinesNs},
    {"late ticks", &FrameProfile::lateTicksNs},
    {"destroys", &FrameProfile::destroysNs},
    {"total", &FrameProfile::totalNs},
};

// The profiles of the last `capacity` frames, oldest first, for a graph over the last few
// seconds. Add it Runtime::LastProfile() every frame: a profile of a frame already added (the
// same frame number, as when the loop did not step) or of no frame yet (frame 0) is skipped.
class FrameProfileHistory {
  public:
    explicit FrameProfileHistory(std::size_t capacity = 300)
        : profiles_(capacity == 0 ? 1 : capacity) {}

    void Add(const FrameProfile& profile) {
        if (profile.frame == 0 || (size_ > 0 && Newest().frame == profile.frame))
            return;
        profiles_[(start_ + size_) % profiles_.size()] = profile;
        if (size_ < profiles_.size()) {
            ++size_;
        } else {
            start_ = (start_ + 1) % profiles_.size();
        }
    }
    void Clear() {
        start_ = 0;
        size_ = 0;
    }

    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return profiles_.size(); }
    // 0 is the oldest kept profile; index < Size().
    const FrameProfile& At(std::size_t index) const {
        return profiles_[(start_ + index) % profiles_.size()];
    }
    const FrameProfile& Newest() const { return At(size_ - 1); }

    // A phase of the profile at `index` in milliseconds.
    float Milliseconds(std::size_t index, const FramePhase& phase) const {
        return static_cast<float>(static_cast<double>(At(index).*phase.nanoseconds) / 1.0e6);
    }
    // The largest value of a phase over the kept profiles, in milliseconds; 0 when empty.
    float MaxMilliseconds(const FramePhase& phase) const {
        float largest = 0.0f;
        for (std::size_t i = 0; i < size_; ++i) {
            const float value = Milliseconds(i, phase);
            largest = value > largest ? value : largest;
        }
        return largest;
    }

  private:
    std::vector<FrameProfile> profiles_;
    std::size_t start_ = 0;
    std::size_t size_ = 0;
};

}  // namespace platform
