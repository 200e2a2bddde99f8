#pragma once

#include <concepts>
#include <functional>
#include <utility>

namespace platform {

// What a routine can wait on. Each is used as `co_await <wait>` inside a Routine; the
// RoutineScheduler checks the wait at each of its Updates (step 4 of the frame, after tweens)
// and resumes the routine in the first Update where it is met. A wait that is already met when
// it is awaited does not suspend: the routine goes straight on.
//
// These are small descriptions, grouped in one header because each is only a value that the
// routine's promise turns into its wait state (see Routine.h).

// Waits `seconds` of game time, counted from the frame clock's time when the wait begins
// (Clock::TimeNanoseconds(), integer nanoseconds, so frame lengths do not drift): the routine
// resumes in the first Update whose clock time is >= start + duration. Zero or a negative
// duration does not suspend. The duration is rounded to whole nanoseconds.
struct WaitSeconds {
    explicit WaitSeconds(double durationSeconds) : seconds(durationSeconds) {}
    double seconds;
};

// Waits for the next frame: resumes in the first Update of a later frame than the one in which
// the wait began. Always suspends.
struct NextFrame {};

// Waits until the predicate returns true. It is called once when awaited, then once in each
// Update until it returns true, always on the main thread.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> condition) : predicate(std::move(condition)) {}
    std::function<bool()> predicate;
};

// An asynchronous request a routine can wait on with `co_await request`: anything whose
// completion can be polled. IsDone() is called on the main thread once when awaited and then
// once in each Update until it returns true, so a request completed by the main-thread queue
// (a background load handed over at the start of a frame) resumes the routine in that same
// frame. The request object must stay alive while the routine waits on it; a temporary in the
// co_await expression does.
template <class T>
concept AsyncRequest = requires(const T& request) {
    { request.IsDone() } -> std::convertible_to<bool>;
};

}  // namespace platform
