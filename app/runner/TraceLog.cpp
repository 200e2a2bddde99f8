/*
 * Copies log records into the trace, writing at once on the thread that made the object and
 * posting to the main queue from others.
 */
#include "app/runner/TraceLog.h"

#include <string>

#include "app/runner/TraceWriter.h"
#include "platform/loop/MainThreadQueue.h"

// The sink is the last member, so the fields Record reads are set before a record can arrive.
TraceLog::TraceLog(TraceWriter& trace, platform::MainThreadQueue& mainQueue)
    : trace_(&trace),
      mainQueue_(&mainQueue),
      mainThread_(std::this_thread::get_id()),
      sink_(
          [this](platform::LogLevel level, std::string_view message) { Record(level, message); }) {}

void TraceLog::Record(platform::LogLevel level, std::string_view message) {
    // The text is copied because a posted write runs after the caller's view may have gone.
    auto write = [trace = trace_, level, text = std::string(message)] {
        trace->Write("log", {{"level", platform::LogLevelName(level)}, {"message", text}});
    };
    if (std::this_thread::get_id() == mainThread_) {
        write();
    } else {
        mainQueue_->Post(std::move(write));
    }
}
