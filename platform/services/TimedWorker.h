#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

// One worker thread that runs tasks at given times, as the local ad network's own thread.
// Tasks run one at a time, in order of due time, and in scheduling order among equal times.
//
// Two clocks:
// - Real: due times are wall-clock (steady) time from the moment of scheduling.
// - Manual: time stands still, and nothing runs, until AdvanceTime; AdvanceTime(d) moves time by
//   d and returns once every task due by then (including ones those tasks schedule) has run on
//   the worker thread. This makes tests deterministic while callbacks still arrive on another
//   thread.
//
// Stop (also the destructor) drops the tasks not yet run, waits for a running one to finish and
// joins the thread; after it no task runs and Schedule does nothing.
class TimedWorker {
  public:
    enum class TimeMode { Real, Manual };

    explicit TimedWorker(TimeMode mode);
    ~TimedWorker();
    TimedWorker(const TimedWorker&) = delete;
    TimedWorker& operator=(const TimedWorker&) = delete;

    // Runs `task` `delayNanoseconds` from now (a negative delay counts as 0). Any thread.
    void Schedule(std::int64_t delayNanoseconds, std::function<void()> task);

    void Stop();

    // Manual clock only (asserts otherwise). Not from the worker thread (asserts: it would wait
    // for itself).
    void AdvanceTime(std::int64_t nanoseconds);
    // Waits until no task is scheduled and none is running; false if `timeout` passed first. On
    // the manual clock, tasks in the future never run without AdvanceTime, so this times out.
    bool WaitUntilIdle(std::chrono::nanoseconds timeout);

    // Time since construction on this worker's clock.
    std::int64_t NowNanoseconds() const;
    std::size_t PendingCount() const;
    std::thread::id ThreadId() const { return threadId_; }
    bool OnWorkerThread() const { return std::this_thread::get_id() == threadId_; }
    TimeMode Mode() const { return mode_; }

  private:
    struct State;
    static void Run(std::shared_ptr<State> state);

    const TimeMode mode_;
    // Shared with the thread, so a Stop from inside a task (which cannot join itself) can leave
    // the thread to finish on state that is still alive.
    std::shared_ptr<State> state_;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace platform
