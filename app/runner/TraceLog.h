#pragma once

#include <thread>

#include "platform/log/Log.h"

class TraceWriter;

namespace platform {
class MainThreadQueue;
}

// While it lives, every log record also goes into the trace as a `log` event (`level`,
// `message`), at the game time it was written. Records from other threads than the one that
// made this (the ad network's) are handed over through the main-thread queue, so they reach the
// trace at the start of a frame, as everything else from those threads does.
class TraceLog {
  public:
    TraceLog(TraceWriter& trace, platform::MainThreadQueue& mainQueue);

  private:
    void Record(platform::LogLevel level, std::string_view message);

    TraceWriter* trace_;
    platform::MainThreadQueue* mainQueue_;
    std::thread::id mainThread_;
    platform::Log::ScopedSink sink_;
};
