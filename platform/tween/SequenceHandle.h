#pragma once

#include <cstdint>
#include <string_view>

#include "platform/scene/Ref.h"
#include "platform/tween/TweenCallback.h"
#include "platform/tween/TweenHandle.h"

namespace platform {

class TweenEngine;
struct SequenceData;

// A weak handle to one sequence made by TweenEngine::NewSequence, with the same safety rules as
// TweenHandle. A sequence is a list of steps played one after the other:
//   Append      adds a tween or sequence as a new step, after everything added so far;
//   Join        adds it to the last step, so it starts together with the last appended item
//               (on an empty sequence it is an Append);
//   AppendInterval / AppendCallback add a wait, or a call made when the sequence reaches it.
// A step lasts as long as its longest item. Items can be added only before the sequence starts
// (the frame it was made): a started sequence, or a tween or sequence that already plays or sits
// in another sequence, cannot be added (asserts; ignored in release builds).
class SequenceHandle {
  public:
    SequenceHandle() = default;

    SequenceHandle& Append(TweenHandle tween);
    SequenceHandle& Append(SequenceHandle sequence);
    SequenceHandle& Join(TweenHandle tween);
    SequenceHandle& Join(SequenceHandle sequence);
    // A wait of `seconds` (negative or NaN counts as 0).
    SequenceHandle& AppendInterval(double seconds);
    // Called once, in the update that reaches this point. It may kill any sequence (this one
    // too), destroy objects or make new sequences, which start with the next update.
    SequenceHandle& AppendCallback(TweenCallback callback);
    // Text id matched by TweenEngine::Kill while this is an outermost sequence.
    SequenceHandle& SetId(std::string_view id);
    // Kills the sequence quietly once `object` is gone (a sequence is already tied this way to
    // the target of every tween in it). Use it to tie a sequence of callbacks to the object
    // whose component they call.
    SequenceHandle& SetLink(ObjectRef object);

    // Stops where it is, without completing anything or calling further callbacks; a nested
    // sequence kills the outermost one.
    void Kill();
    // True until the sequence has finished or been killed.
    bool IsActive() const;

  private:
    friend class TweenEngine;
    SequenceHandle(TweenEngine* engine, std::uint32_t index, std::uint32_t generation)
        : engine_(engine), index_(index), generation_(generation) {}

    SequenceData* Buildable() const;  // the sequence if items may still be added
    void AddTween(TweenHandle tween, bool join);
    void AddSequence(SequenceHandle child, bool join);

    TweenEngine* engine_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace platform
