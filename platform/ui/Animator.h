#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/Component.h"

namespace platform {

// Holds the parameters and the current state name that an animation player (drawn later)
// reads. Logic sets named boolean parameters ("IsRunning", "Dead") and may jump to a state.
class Animator : public Component {
  public:
    // The state an animator is in until Play() names another one.
    std::string defaultState;

    template <class D>
    static void Describe(D& d) {
        d.Field("defaultState", &Animator::defaultState);
    }

    void SetBool(std::string_view name, bool value);
    // A parameter that was never set reads false.
    bool GetBool(std::string_view name) const;

    void Play(std::string_view state) { currentState_ = state; }
    // The state named by the last Play(), else defaultState.
    const std::string& CurrentState() const {
        return currentState_.empty() ? defaultState : currentState_;
    }

  private:
    // A handful of parameters per animator: a flat list beats a map here.
    std::vector<std::pair<std::string, bool>> bools_;
    std::string currentState_;
};

}  // namespace platform
