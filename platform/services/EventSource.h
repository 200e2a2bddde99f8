#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

// Names one subscription to an event, so that unsubscribing removes exactly that handler.
// 0 is never handed out (it reads as "no subscription").
using SubscriptionId = std::uint64_t;

// An event that one thread raises while others subscribe and unsubscribe.
// - Raise calls the handlers in subscription order, on the raising thread. A handler added
//   during a raise is first called by the next one; a handler removed during a raise is not
//   called after its removal.
// - Once Unsubscribe returns, that handler is not running on another thread and is never called
//   again: Unsubscribe waits for a raise in progress on another thread to finish. (Called from
//   inside a handler it returns at once; a handler may remove itself or others.)
// - Handlers run with the event's lock held, so a handler must not wait for a thread that is
//   subscribing to or unsubscribing from this same event. Hand work over through a queue
//   (for ads: AdNetwork::RunOnMainThread) instead of waiting.
template <class... Args>
class EventSource {
  public:
    using Handler = std::function<void(Args...)>;

    EventSource() = default;
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    SubscriptionId Subscribe(Handler handler) {
        assert(handler && "EventSource::Subscribe: pass a callable handler, not an empty one");
        if (!handler)
            return 0;
        std::lock_guard lock(mutex_);
        const SubscriptionId id = nextId_++;
        handlers_.push_back({id, std::make_shared<Handler>(std::move(handler))});
        return id;
    }

    // Returns false when `id` is not (or no longer) subscribed here.
    bool Unsubscribe(SubscriptionId id) {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(handlers_.begin(), handlers_.end(),
                                     [id](const Entry& entry) { return entry.id == id; });
        if (it == handlers_.end())
            return false;
        handlers_.erase(it);
        return true;
    }

    void Raise(Args... args) {
        std::lock_guard lock(mutex_);
        // Walk a snapshot: handlers may subscribe and unsubscribe while we call them. The
        // shared handler stays alive while it runs even if it removes itself.
        const std::vector<Entry> snapshot = handlers_;
        for (const Entry& entry : snapshot) {
            if (!Subscribed(entry.id))
                continue;
            (*entry.handler)(args...);
        }
    }

    std::size_t HandlerCount() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }

  private:
    struct Entry {
        SubscriptionId id;
        std::shared_ptr<Handler> handler;
    };

    bool Subscribed(SubscriptionId id) const {
        return std::any_of(handlers_.begin(), handlers_.end(),
                           [id](const Entry& entry) { return entry.id == id; });
    }

    // Recursive: a handler runs under the lock and may subscribe or unsubscribe.
    mutable std::recursive_mutex mutex_;
    std::vector<Entry> handlers_;
    SubscriptionId nextId_ = 1;
};

}  // namespace platform
