/*
 * Resolves the stored slot index and generation through the engine on each call, so a default-made
 * or stale handle gets null and does nothing.
 */
#include "platform/tween/TweenHandle.h"

#include "platform/tween/TweenEngine.h"

namespace platform {

TweenHandle& TweenHandle::SetEase(Ease ease) {
    TweenData* tween = engine_ != nullptr ? engine_->FindTween(index_, generation_) : nullptr;
    // Once playing, the ease stays fixed, so progress cannot jump midway.
    if (tween != nullptr && tween->state == TweenState::Waiting)
        tween->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetId(std::string_view id) {
    TweenData* tween = engine_ != nullptr ? engine_->FindTween(index_, generation_) : nullptr;
    if (tween != nullptr)
        engine_->ColdOf(index_).id = engine_->Ids().Intern(id);
    return *this;
}

void TweenHandle::Kill() {
    TweenData* tween = engine_ != nullptr ? engine_->FindTween(index_, generation_) : nullptr;
    if (tween == nullptr)
        return;
    // A standalone tween is only flagged here, its slot not yet freed; a nested one passes its
    // parent sequence to KillTree.
    if (tween->parent == kNoTweenParent) {
        tween->killed = true;
    } else {
        engine_->KillTree(tween->parent);
    }
}

bool TweenHandle::IsActive() const {
    const TweenData* tween = engine_ != nullptr ? engine_->FindTween(index_, generation_) : nullptr;
    return tween != nullptr && tween->state != TweenState::Complete &&
           !engine_->TweenKilled(*tween);
}

}  // namespace platform
