#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>
#include "platform/compat/Coroutine.h"

#include "platform/routine/RoutineWaits.h"

namespace platform {

class RoutineScheduler;

// The return type of a deferred routine, a C++20 coroutine that runs on a component:
//
//     platform::Routine Door::OpenLater() {
//         co_await platform::WaitSeconds(2.0);
//         Open();
//         co_await loader.Load("levels/2.json");   // any AsyncRequest
//         co_await platform::NextFrame();
//     }
//     ...
//     platform::StartRoutine(*this, OpenLater());
//
// Creating a Routine runs nothing; RoutineScheduler::Start runs it up to its first suspension
// and takes ownership of it. A Routine that is never started is destroyed unrun. Inside a
// routine only the waits of RoutineWaits.h and AsyncRequest objects can be awaited.
//
// Lifetime: the coroutine frame is destroyed (never resumed again) when the routine returns,
// when it is stopped, or when its component's object is gone; locals are destroyed then. A
// routine's parameters are copied into its frame, references are not: take parameters by value
// or make the routine a member function that uses `this`. A lambda coroutine's captures live
// in the lambda object, not in the frame, so they dangle once the lambda is gone.
//
// Exceptions: an exception leaving a routine ends it; the scheduler rethrows it from the Start
// call that ran the step, or from the Update that resumed it, once the frame is cleaned up.
class [[nodiscard]] Routine {
  public:
    class promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    // What a routine is waiting on; read and cleared by the scheduler.
    struct Wait {
        enum class Kind : std::uint8_t { kNone, kNextFrame, kTime, kPredicate, kRequest };
        Kind kind = Kind::kNone;
        std::int64_t frame = 0;                // kNextFrame: the frame in which it began
        std::int64_t deadlineNanoseconds = 0;  // kTime
        std::function<bool()> predicate;       // kPredicate
        const void* request = nullptr;         // kRequest
        bool (*requestDone)(const void*) = nullptr;
    };

    // The awaiter every wait becomes; the wait state lives in the promise.
    struct Suspend {
        bool ready;
        bool await_ready() const noexcept { return ready; }
        void await_suspend(coro::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    class promise_type {
      public:
        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() const noexcept { return {}; }
        coro::suspend_always final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { exception_ = std::current_exception(); }

        Suspend await_transform(WaitSeconds wait);
        Suspend await_transform(NextFrame wait);
        Suspend await_transform(WaitUntil wait);
        template <class Request>
        requires AsyncRequest<std::remove_cvref_t<Request>> Suspend
        await_transform(Request&& request) {
            using R = std::remove_cvref_t<Request>;
            const R& target = request;
            if (target.IsDone())
                return Suspend{true};
            wait_ = Wait{};
            wait_.kind = Wait::Kind::kRequest;
            wait_.request = &target;
            wait_.requestDone = [](const void* r) {
                return static_cast<bool>(static_cast<const R*>(r)->IsDone());
            };
            return Suspend{false};
        }

      private:
        friend class RoutineScheduler;
        RoutineScheduler* scheduler_ = nullptr;
        Wait wait_;
        std::exception_ptr exception_;
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // False for a default-constructed or moved-from Routine.
    explicit operator bool() const { return static_cast<bool>(handle_); }

  private:
    friend class RoutineScheduler;
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle Release() { return std::exchange(handle_, {}); }
    void Reset() {
        if (handle_)
            handle_.destroy();
        handle_ = {};
    }

    Handle handle_;
};

}  // namespace platform
