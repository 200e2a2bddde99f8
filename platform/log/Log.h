#pragma once

// The one log of the engine and the game.
//
//     platform::Log::Warning("{}: no level named \"{}\"; playing level 0", where, name);
//
// Records have a level and a message and nothing else: no wall time, no thread, so a sink that
// writes them into a run's trace keeps it the same on every run. By default records go to
// stderr as "[level] message"; AddSink hands them to more places (the headless runner writes
// them into its trace). Records more detailed than Level() are dropped before they are
// formatted. Every call is safe from any thread; a sink is called on the thread that logged.

#include <fmt/format.h>

#include <functional>
#include <string_view>
#include <utility>

namespace platform {

enum class LogLevel {
    Error,    // something failed and the game goes on with a fallback
    Warning,  // something looks wrong: bad data, a misused call
    Info,     // what a developer wants to see in a normal run
    Debug,    // detail for chasing a fault; off by default
};

// Stable text names used in traces: "error", "warning", "info", "debug".
std::string_view LogLevelName(LogLevel level);

class Log {
  public:
    using Sink = std::function<void(LogLevel level, std::string_view message)>;

    template <class... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Error, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    static void Warning(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Warning, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Info, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    static void Debug(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Debug, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    static void Write(LogLevel level, fmt::format_string<Args...> format, Args&&... args) {
        if (Enabled(level))
            WriteText(level, fmt::format(format, std::forward<Args>(args)...));
    }
    // Writes `message` as it stands (no formatting).
    static void WriteText(LogLevel level, std::string_view message);

    // The most detailed level that is written (default Info).
    static void SetLevel(LogLevel mostDetailed);
    static LogLevel Level();
    static bool Enabled(LogLevel level) { return level <= Level(); }
    // Turns the stderr output on or off (default on).
    static void SetStderr(bool enabled);

    // Adds a sink for the lifetime of the returned object. A sink must not log.
    class ScopedSink {
      public:
        explicit ScopedSink(Sink sink);
        ~ScopedSink();
        ScopedSink(const ScopedSink&) = delete;
        ScopedSink& operator=(const ScopedSink&) = delete;

      private:
        int id_;
    };
};

}  // namespace platform
