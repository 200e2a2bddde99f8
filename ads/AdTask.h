#pragma once

#include <exception>
#include <memory>

// The completion handle of an ad service operation that finishes later (a show step after its
// yield, or the SDK's start). Copies share one state. Done once the operation has run; a
// failure the SDK raised inside it is kept in Error() and goes no further, so callers that
// ignore the handle see nothing. It can be awaited in a routine (`co_await task`).
class AdTask {
  public:
    AdTask() : state_(std::make_shared<State>()) {}

    bool IsDone() const { return state_->done; }
    // The failure that ended the operation, or null.
    std::exception_ptr Error() const { return state_->error; }

    void Complete() { state_->done = true; }
    void Fail(std::exception_ptr error) {
        state_->error = std::move(error);
        state_->done = true;
    }

  private:
    // Main thread only.
    struct State {
        bool done = false;
        std::exception_ptr error;
    };
    std::shared_ptr<State> state_;
};
