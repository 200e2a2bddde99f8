/*
 * Turns each co_await on a time, frame or predicate wait into the promise's wait state. A wait
 * already met resumes the routine without suspending; otherwise the filled wait_ is what the
 * scheduler checks in later Updates.
 */
#include "platform/routine/Routine.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "platform/loop/Clock.h"
#include "platform/routine/RoutineScheduler.h"

namespace platform {

Routine::Suspend Routine::promise_type::await_transform(WaitSeconds wait) {
    assert(!std::isnan(wait.seconds) && "WaitSeconds: the duration is NaN; pass a number");
    // Written as a negated comparison so that NaN, too, continues at once where asserts are
    // compiled out.
    if (!(wait.seconds > 0.0))
        return Suspend{true};
    constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();
    // Beyond ~292 years the conversion to nanoseconds would overflow; that is "never" anyway.
    const std::int64_t duration =
        wait.seconds >= 9.0e9 ? kForever : Clock::FromSeconds(wait.seconds);
    if (duration <= 0)
        return Suspend{true};
    const std::int64_t start = scheduler_->CurrentTime().timeNanoseconds;
    wait_ = Wait{};
    wait_.kind = Wait::Kind::kTime;
    // Saturates instead of overflowing: with start at 5 and a duration of kForever, 5 > kForever -
    // 5 fails only for short durations, so the deadline becomes kForever.
    wait_.deadlineNanoseconds = start > kForever - duration ? kForever : start + duration;
    return Suspend{false};
}

Routine::Suspend Routine::promise_type::await_transform(NextFrame) {
    wait_ = Wait{};
    wait_.kind = Wait::Kind::kNextFrame;
    wait_.frame = scheduler_->CurrentTime().frame;
    return Suspend{false};
}

Routine::Suspend Routine::promise_type::await_transform(WaitUntil wait) {
    assert(wait.predicate && "WaitUntil: the predicate is empty; pass a callable");
    // Called inside the awaiting routine, so an exception from it can be caught there.
    if (wait.predicate())
        return Suspend{true};
    wait_ = Wait{};
    wait_.kind = Wait::Kind::kPredicate;
    wait_.predicate = std::move(wait.predicate);
    return Suspend{false};
}

}  // namespace platform
