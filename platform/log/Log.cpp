/*
 * Sends log records through one spdlog logger to two outputs: stderr, and a dispatch sink that
 * passes each record to the functions registered through ScopedSink. Both belong to a single
 * LogState built on first use. WriteText filters by the atomic level and converts it to spdlog's;
 * the dispatch sink converts it back for the registered functions.
 */
#include "platform/log/Log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

spdlog::level::level_enum ToSpdlog(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return spdlog::level::err;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Debug:
            return spdlog::level::debug;
    }
    return spdlog::level::info;
}

// spdlog has more levels than LogLevel: critical folds into Error and trace into Debug.
LogLevel FromSpdlog(spdlog::level::level_enum level) {
    if (level >= spdlog::level::err)
        return LogLevel::Error;
    if (level == spdlog::level::warn)
        return LogLevel::Warning;
    if (level == spdlog::level::info)
        return LogLevel::Info;
    return LogLevel::Debug;
}

// Hands each record to the sinks added through Log::ScopedSink, in the order they were added.
class DispatchSink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    // The id, not the position, identifies a sink, because removing an entry shifts those behind
    // it.
    int Add(Log::Sink added) {
        std::lock_guard lock(mutex_);
        sinks_.push_back({nextId_, std::move(added)});
        return nextId_++;
    }
    void Remove(int id) {
        std::lock_guard lock(mutex_);
        std::erase_if(sinks_, [id](const Entry& entry) { return entry.id == id; });
    }

  protected:
    // base_sink calls this with mutex_ held, the lock Add and Remove also take. The list cannot
    // change during the loop, but a sink that logs a record or adds or removes a sink would lock
    // the same non-recursive mutex again.
    void sink_it_(const spdlog::details::log_msg& record) override {
        // The view is valid only during the call; a sink that keeps the text must copy it.
        const std::string_view message(record.payload.data(), record.payload.size());
        for (const Entry& entry : sinks_)
            entry.sink(FromSpdlog(record.level), message);
    }
    void flush_() override {}

  private:
    struct Entry {
        int id;
        Log::Sink sink;
    };
    std::vector<Entry> sinks_;
    int nextId_ = 1;
};

struct LogState {
    LogState()
        : console(std::make_shared<spdlog::sinks::stderr_sink_mt>()),
          dispatch(std::make_shared<DispatchSink>()),
          logger("runner", {console, dispatch}) {
        // The level name and the message only: the same record reads the same on every run.
        console->set_pattern("[%l] %v");
        logger.set_level(spdlog::level::debug);  // Log::Level() filters before formatting
        // Debug is the lowest level ToSpdlog returns, so each record is flushed at once, including
        // the one written just before FailCheck aborts.
        logger.flush_on(spdlog::level::debug);
    }
    // Both sinks must stay declared before logger: members are initialised in declaration order,
    // and logger is built from them.
    std::shared_ptr<spdlog::sinks::stderr_sink_mt> console;
    std::shared_ptr<DispatchSink> dispatch;
    spdlog::logger logger;
    std::atomic<LogLevel> level{LogLevel::Info};
};

LogState& State() {
    // Never destroyed, so code that runs during static destruction can still log.
    static LogState* state = new LogState();
    return *state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "error";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Info:
            return "info";
        case LogLevel::Debug:
            return "debug";
    }
    return "unknown";
}

void Log::WriteText(LogLevel level, std::string_view message) {
    // Checked here too, because direct callers do not pass through the test in Write.
    if (Enabled(level))
        State().logger.log(ToSpdlog(level), message);
}

void Log::SetLevel(LogLevel mostDetailed) {
    State().level.store(mostDetailed);
}

LogLevel Log::Level() {
    // Relaxed order is enough, since the level guards no other data.
    return State().level.load(std::memory_order_relaxed);
}

void Log::SetStderr(bool enabled) {
    // Only the console sink's own threshold changes, so scoped sinks still receive records.
    State().console->set_level(enabled ? spdlog::level::trace : spdlog::level::off);
}

Log::ScopedSink::ScopedSink(Sink sink) : id_(State().dispatch->Add(std::move(sink))) {}

Log::ScopedSink::~ScopedSink() {
    // Remove waits for the dispatch lock, so once it returns the sink is neither running nor
    // called again.
    State().dispatch->Remove(id_);
}

}  // namespace platform
