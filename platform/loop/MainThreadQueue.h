#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

// Work handed to the main thread from any thread; the runtime drains it at the start of each
// frame. Work posted while draining runs in the next frame.
class MainThreadQueue {
  public:
    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
    }

    // Runs what was posted before the call, each once. When one throws, the exception leaves
    // Drain and the work after it runs in the next Drain, ahead of what was posted since.
    void Drain() {
        {
            std::lock_guard lock(mutex_);
            running_.swap(pending_);
        }
        struct RestScope {
            MainThreadQueue& queue;
            std::size_t next = 0;
            ~RestScope() {
                auto& running = queue.running_;
                if (next < running.size()) {
                    std::lock_guard lock(queue.mutex_);
                    queue.pending_.insert(queue.pending_.begin(),
                                          std::make_move_iterator(
                                              running.begin() + static_cast<std::ptrdiff_t>(next)),
                                          std::make_move_iterator(running.end()));
                }
                running.clear();
            }
        } rest{*this};
        while (rest.next < running_.size())
            running_[rest.next++]();
    }

    bool Empty() const {
        std::lock_guard lock(mutex_);
        return pending_.empty();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::function<void()>> running_;
};

}  // namespace platform
