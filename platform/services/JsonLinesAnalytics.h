#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

#include "platform/services/Analytics.h"

namespace platform {

// Analytics backend that appends one JSON object per line to a file, for headless runs and
// tools. Each advertisement event is one line:
//   {"event":"ad_event","action":"reward_received","ad_type":"rewarded_video",
//    "sdk":"LocalAdNetwork","placement":"double_coins","timestamp":"2026-01-31T12:00:00.250Z"}
// `action` and `ad_type` are the stable names of Analytics.h; `timestamp` is UTC, ISO 8601 with
// milliseconds. Texts that are not valid UTF-8 have their bad bytes replaced by U+FFFD.
//
// Initialize opens the file in append mode (earlier runs' lines are kept; the folder must
// exist). If it cannot be opened, or a write fails, the backend says so once in the log, naming
// the file, and drops that and every later event; the game goes on. Every line is flushed when
// written, so a crash loses no event. Thread-safe.
class JsonLinesAnalytics final : public Analytics {
  public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // `clock` gives the timestamps (tests pass a fixed one); empty means the system clock.
    explicit JsonLinesAnalytics(std::filesystem::path path, WallClock clock = {});

    // Opens the file. A second call does nothing.
    void Initialize() override;
    // Must come after Initialize (asserts; a release build opens the file on the first event).
    void AdEvent(AdAction action, AdType adType, std::string_view sdkName,
                 std::string_view placement) override;

    const std::filesystem::path& Path() const { return path_; }
    // True once the file is open and no write has failed.
    bool Writing() const;
    int DroppedEventCount() const;

    // UTC ISO 8601 with milliseconds: "2026-01-31T12:00:00.250Z".
    static std::string FormatTimestamp(std::chrono::system_clock::time_point time);

  private:
    void OpenLocked();
    void ReportLocked(const char* what);

    const std::filesystem::path path_;
    const WallClock clock_;
    mutable std::mutex mutex_;
    std::ofstream out_;
    bool initialized_ = false;
    bool failed_ = false;
    int dropped_ = 0;
};

}  // namespace platform
