/*
 * Appends advertisement events to a file, one JSON object per line. AdEvent builds the complete
 * line first, then takes the mutex to write, flush and count drops. The first failed open or write
 * sets a flag that is not cleared again. The functions ending in Locked expect the caller to hold
 * the mutex, which is not recursive.
 */
#include "platform/services/JsonLinesAnalytics.h"

#include <fmt/core.h>

#include <cassert>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"

namespace platform {

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path path, WallClock clock)
    : path_(std::move(path)), clock_(std::move(clock)) {}

void JsonLinesAnalytics::Initialize() {
    std::lock_guard lock(mutex_);
    if (initialized_)
        return;
    OpenLocked();
}

void JsonLinesAnalytics::OpenLocked() {
    // Set before the outcome is known, so a failed open is not tried again.
    initialized_ = true;
    out_.open(path_, std::ios::out | std::ios::app | std::ios::binary);
    if (!out_.is_open())
        ReportLocked("cannot open the file");
}

void JsonLinesAnalytics::ReportLocked(const char* what) {
    // Once only: a missing folder would otherwise print a line for every event of the run.
    if (failed_)
        return;
    failed_ = true;
    Log::Warning("JsonLinesAnalytics: {} '{}'; analytics events are dropped", what, path_.string());
}

void JsonLinesAnalytics::AdEvent(AdAction action, AdType adType, std::string_view sdkName,
                                 std::string_view placement) {
    // Runs outside the lock, so a supplied clock must tolerate concurrent calls when events come
    // from several threads.
    const auto now = clock_ ? clock_() : std::chrono::system_clock::now();
    nlohmann::json line = {
        {"event", "ad_event"},           {"action", AdActionName(action)},
        {"ad_type", AdTypeName(adType)}, {"sdk", sdkName},
        {"placement", placement},        {"timestamp", FormatTimestamp(now)},
    };
    // Replace rather than throw: a placement text from data must not take the game down.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Line breaks inside texts are escaped by dump, so this is the line's only one.
    text.push_back('\n');

    std::lock_guard lock(mutex_);
    assert(initialized_ &&
           "JsonLinesAnalytics::AdEvent before Initialize: call Initialize once "
           "at start, before any event");
    if (!initialized_)
        OpenLocked();
    // Also catches an open that failed just above.
    if (failed_) {
        ++dropped_;
        return;
    }
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
    // Checked after the flush, because write may only have filled the buffer.
    if (!out_) {
        ++dropped_;
        ReportLocked("writing failed for");
        out_.close();
    }
}

bool JsonLinesAnalytics::Writing() const {
    std::lock_guard lock(mutex_);
    return initialized_ && !failed_;
}

int JsonLinesAnalytics::DroppedEventCount() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::string JsonLinesAnalytics::FormatTimestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto sinceEpoch = time.time_since_epoch();
    // Floor, so that times before a whole second do not round into the next one.
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    // The floor keeps this remainder at 0 to 999: a quarter second before the epoch floors to -1 s
    // and leaves 750 ms.
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(sinceEpoch - wholeSeconds);
    const std::time_t seconds = static_cast<std::time_t>(wholeSeconds.count());
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 print as 2026-01.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                       milliseconds.count());
}

}  // namespace platform
