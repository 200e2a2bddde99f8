#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/compat/Threads.h"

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
// Two thread modes:
// - OwnThread: the tasks run on the worker's own thread, as above.
// - CallerThread: there is no thread (for builds without threads); the tasks run on the thread
//   that calls AdvanceTime (manual clock) or RunDueTasks (either clock), inside that call, in the
//   same order as on a thread of their own. OnWorkerThread is true while a task runs.
//
// Stop (also the destructor) drops the tasks not yet run, waits for a running one to finish and
// joins the thread; after it no task runs and Schedule does nothing.
class TimedWorker {
  public:
    enum class TimeMode { Real, Manual };
    enum class ThreadMode { OwnThread, CallerThread };
    static constexpr ThreadMode kDefaultThreadMode =
        kWorkerThreadsAvailable ? ThreadMode::OwnThread : ThreadMode::CallerThread;

    explicit TimedWorker(TimeMode mode, ThreadMode threads = kDefaultThreadMode);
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
    // CallerThread only (does nothing otherwise): runs, here and now, every task due by the
    // worker's clock, including ones those tasks schedule for now. Not from inside a task.
    void RunDueTasks();

    // Time since construction on this worker's clock.
    std::int64_t NowNanoseconds() const;
    std::size_t PendingCount() const;
    std::thread::id ThreadId() const { return threadId_; }
    bool OnWorkerThread() const;
    TimeMode Mode() const { return mode_; }
    ThreadMode Threads() const { return threads_; }

  private:
    struct State;
    static void Run(std::shared_ptr<State> state);
    // CallerThread: runs the due tasks on this thread, then returns.
    void RunDueHere();
    bool WaitHereUntilIdle(std::chrono::nanoseconds timeout);

    const TimeMode mode_;
    const ThreadMode threads_;
    // Shared with the thread, so a Stop from inside a task (which cannot join itself) can leave
    // the thread to finish on state that is still alive.
    std::shared_ptr<State> state_;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace platform
