#include "platform/services/TimedWorker.h"

#include <cassert>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

struct TimedWorker::State {
    explicit State(TimeMode timeMode) : mode(timeMode) {}

    std::int64_t NowLocked() const {
        if (mode == TimeMode::Manual)
            return manualNowNs;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    }
    bool NothingDueLocked() const {
        return !running && (tasks.empty() || tasks.begin()->first.first > NowLocked());
    }

    const TimeMode mode;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    mutable std::mutex mutex;
    std::condition_variable wake;  // the worker: a task, a time advance or a stop
    std::condition_variable idle;  // waiters: a task finished or the worker stopped
    // Keyed by (due time, sequence number): begin() is the next to run.
    std::map<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> tasks;
    std::uint64_t nextSequence = 0;
    std::int64_t manualNowNs = 0;
    int advancing = 0;  // callers inside AdvanceTime; the manual clock runs tasks only then
    bool running = false;
    bool stopping = false;
};

TimedWorker::TimedWorker(TimeMode mode, ThreadMode threads)
    : mode_(mode), threads_(threads), state_(std::make_shared<State>(mode)) {
    if (threads_ == ThreadMode::CallerThread) {
        threadId_ = std::this_thread::get_id();
        return;
    }
    thread_ = std::thread(&TimedWorker::Run, state_);
    threadId_ = thread_.get_id();
}

bool TimedWorker::OnWorkerThread() const {
    if (threads_ == ThreadMode::CallerThread) {
        std::lock_guard lock(state_->mutex);
        return state_->running;
    }
    return std::this_thread::get_id() == threadId_;
}

void TimedWorker::RunDueHere() {
    // The same walk as Run's, without the waits: the next due task, one at a time, the lock
    // released while it runs (it may schedule more, or stop the worker).
    std::unique_lock lock(state_->mutex);
    while (!state_->stopping && !state_->running && !state_->tasks.empty()) {
        const auto next = state_->tasks.begin();
        if (next->first.first > state_->NowLocked())
            break;
        std::function<void()> task = std::move(next->second);
        state_->tasks.erase(next);
        state_->running = true;
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        state_->running = false;
    }
}

bool TimedWorker::WaitHereUntilIdle(std::chrono::nanoseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        RunDueHere();
        std::chrono::steady_clock::time_point nextDue;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->stopping || state_->tasks.empty())
                return true;
            // The manual clock stands still: what is left never runs without AdvanceTime.
            if (mode_ == TimeMode::Manual)
                return false;
            nextDue = state_->start + std::chrono::nanoseconds(state_->tasks.begin()->first.first);
        }
        if (nextDue > deadline) {
            std::this_thread::sleep_until(deadline);
            return false;
        }
        std::this_thread::sleep_until(nextDue);
    }
}

void TimedWorker::RunDueTasks() {
    assert(!OnWorkerThread() && "TimedWorker::RunDueTasks from a task would run inside itself");
    if (threads_ == ThreadMode::CallerThread)
        RunDueHere();
}

TimedWorker::~TimedWorker() {
    Stop();
}

void TimedWorker::Run(std::shared_ptr<State> state) {
    std::unique_lock lock(state->mutex);
    while (!state->stopping) {
        const bool mayRun = state->mode == TimeMode::Real || state->advancing > 0;
        if (state->tasks.empty() || !mayRun) {
            state->wake.wait(lock);
            continue;
        }
        const auto next = state->tasks.begin();
        const std::int64_t due = next->first.first;
        if (due > state->NowLocked()) {
            if (state->mode == TimeMode::Real) {
                state->wake.wait_until(lock, state->start + std::chrono::nanoseconds(due));
            } else {
                state->wake.wait(lock);
            }
            continue;
        }
        std::function<void()> task = std::move(next->second);
        state->tasks.erase(next);
        state->running = true;
        lock.unlock();
        task();
        // Captured state (ads, callbacks) is released outside the lock too.
        task = nullptr;
        lock.lock();
        state->running = false;
        state->idle.notify_all();
    }
    state->idle.notify_all();
}

void TimedWorker::Schedule(std::int64_t delayNanoseconds, std::function<void()> task) {
    if (!task)
        return;
    std::lock_guard lock(state_->mutex);
    if (state_->stopping)
        return;
    const std::int64_t due = state_->NowLocked() + (delayNanoseconds > 0 ? delayNanoseconds : 0);
    state_->tasks.emplace(std::make_pair(due, state_->nextSequence++), std::move(task));
    state_->wake.notify_one();
}

void TimedWorker::Stop() {
    decltype(State::tasks) dropped;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping && !thread_.joinable())
            return;
        state_->stopping = true;
        dropped.swap(state_->tasks);
        state_->wake.notify_all();
        state_->idle.notify_all();
    }
    // Dropped tasks are destroyed here, outside the lock, on the stopping thread.
    dropped.clear();
    // CallerThread: a task that stops the worker finishes as it would on a thread; the walk
    // that runs it sees `stopping` and ends.
    if (!thread_.joinable())
        return;
    if (OnWorkerThread()) {
        assert(false &&
               "TimedWorker::Stop from one of its own tasks: destroy the ad network on "
               "the main thread (hand the work over with RunOnMainThread)");
        thread_.detach();
        return;
    }
    thread_.join();
}

void TimedWorker::AdvanceTime(std::int64_t nanoseconds) {
    assert(mode_ == TimeMode::Manual &&
           "TimedWorker::AdvanceTime needs the manual clock (LocalAdNetworkSettings::manualTime)");
    assert(!OnWorkerThread() && "TimedWorker::AdvanceTime from a task would wait for itself");
    if (mode_ != TimeMode::Manual || OnWorkerThread())
        return;
    std::unique_lock lock(state_->mutex);
    if (state_->stopping)
        return;
    if (nanoseconds > 0)
        state_->manualNowNs += nanoseconds;
    if (threads_ == ThreadMode::CallerThread) {
        lock.unlock();
        RunDueHere();
        return;
    }
    // Most advances (one a frame) reach no task: waking the worker for nothing would cost two
    // thread switches.
    if (state_->NothingDueLocked())
        return;
    ++state_->advancing;
    state_->wake.notify_one();
    state_->idle.wait(lock, [&] { return state_->stopping || state_->NothingDueLocked(); });
    --state_->advancing;
}

bool TimedWorker::WaitUntilIdle(std::chrono::nanoseconds timeout) {
    assert(!OnWorkerThread() && "TimedWorker::WaitUntilIdle from a task would wait for itself");
    if (OnWorkerThread())
        return false;
    if (threads_ == ThreadMode::CallerThread)
        return WaitHereUntilIdle(timeout);
    std::unique_lock lock(state_->mutex);
    return state_->idle.wait_for(lock, timeout, [&] {
        return state_->stopping || (state_->tasks.empty() && !state_->running);
    });
}

std::int64_t TimedWorker::NowNanoseconds() const {
    std::lock_guard lock(state_->mutex);
    return state_->NowLocked();
}

std::size_t TimedWorker::PendingCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->tasks.size() + (state_->running ? 1 : 0);
}

}  // namespace platform
