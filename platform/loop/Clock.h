#pragma once

#include <cstdint>

namespace platform {

// Game time in integer nanoseconds, so that sums of frame lengths do not drift.
class Clock {
  public:
    static constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
    static constexpr std::int64_t FromSeconds(double seconds) {
        return static_cast<std::int64_t>(seconds * static_cast<double>(kNanosecondsPerSecond) +
                                         (seconds >= 0 ? 0.5 : -0.5));
    }
    static constexpr double ToSeconds(std::int64_t nanoseconds) {
        return static_cast<double>(nanoseconds) / static_cast<double>(kNanosecondsPerSecond);
    }

    // Frame clock: time at the start of the current frame's updates and the frame's length.
    std::int64_t TimeNanoseconds() const { return timeNs_; }
    double Time() const { return ToSeconds(timeNs_); }
    std::int64_t DeltaNanoseconds() const { return deltaNs_; }
    float DeltaTime() const { return static_cast<float>(ToSeconds(deltaNs_)); }
    std::int64_t FrameCount() const { return frameCount_; }

    // Physics clock: time of the last completed step and the fixed step length.
    std::int64_t PhysicsTimeNanoseconds() const { return physicsTimeNs_; }
    std::int64_t PhysicsStepNanoseconds() const { return physicsStepNs_; }
    float PhysicsStepSeconds() const { return static_cast<float>(ToSeconds(physicsStepNs_)); }

  private:
    friend class Runtime;
    std::int64_t timeNs_ = 0;
    std::int64_t deltaNs_ = 0;
    std::int64_t frameCount_ = 0;
    std::int64_t physicsTimeNs_ = 0;
    std::int64_t physicsStepNs_ = FromSeconds(0.02);
};

}  // namespace platform
