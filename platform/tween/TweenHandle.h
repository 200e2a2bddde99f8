#pragma once

#include <cstdint>
#include <string_view>

#include "platform/tween/Ease.h"

namespace platform {

class TweenEngine;

// A weak handle to one tween made by TweenEngine. Cheap to copy and safe to keep: once the
// tween has finished or been killed (and its pooled slot reused) the handle reads as inactive
// and its calls do nothing.
class TweenHandle {
  public:
    TweenHandle() = default;

    // Replaces the engine's default ease. Only before the tween starts (the frame it was made).
    TweenHandle& SetEase(Ease ease);
    // Text id matched by TweenEngine::Kill while the tween plays on its own; ignored once it is
    // appended to a sequence (give the sequence the id).
    TweenHandle& SetId(std::string_view id);
    // Stops the tween where it is; a tween inside a sequence kills the outermost sequence.
    void Kill();
    // True until the tween has finished or been killed.
    bool IsActive() const;

  private:
    friend class TweenEngine;
    friend class SequenceHandle;
    TweenHandle(TweenEngine* engine, std::uint32_t index, std::uint32_t generation)
        : engine_(engine), index_(index), generation_(generation) {}

    TweenEngine* engine_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace platform
