/*
 * Builds and controls a pooled sequence through a weak handle. Each call looks the sequence up
 * again by slot and generation, and does nothing when it is gone. Append and Join both go through
 * AddTween or AddSequence, which check that the sequence can still grow and that the child is
 * free, then record the parent in the child and push an item. Kill and IsActive also work once the
 * sequence plays.
 */
#include "platform/tween/SequenceHandle.h"

#include <cassert>

#include "platform/tween/TweenEngine.h"

namespace platform {

SequenceData* SequenceHandle::Buildable() const {
    SequenceData* sequence =
        engine_ != nullptr ? engine_->FindSequence(index_, generation_) : nullptr;
    if (sequence == nullptr || engine_->SequenceKilled(index_))
        return nullptr;
    // A stale or killed sequence is ignored quietly above; only adding to a started one asserts.
    assert(!sequence->started &&
           "SequenceHandle: items can only be added before the sequence starts; build it "
           "completely in the frame you make it");
    return sequence->started ? nullptr : sequence;
}

void SequenceHandle::AddTween(TweenHandle tween, bool join) {
    SequenceData* sequence = Buildable();
    if (sequence == nullptr)
        return;
    assert((tween.engine_ == nullptr || tween.engine_ == engine_) &&
           "SequenceHandle: the tween was made by another TweenEngine");
    // Buildable has shown engine_ to be non-null, so a default-made tween handle fails this
    // comparison and is ignored without an assert.
    TweenData* data =
        tween.engine_ == engine_ ? engine_->FindTween(tween.index_, tween.generation_) : nullptr;
    if (data == nullptr || engine_->TweenKilled(*data))
        return;
    const bool free = data->parent == kNoTweenParent && data->state == TweenState::Waiting;
    assert(free &&
           "SequenceHandle: this tween already plays on its own (it was made before the last "
           "update) or sits in a sequence; make a new tween for each place it plays");
    if (!free)
        return;
    // From here the tween no longer counts as free, so adding the same handle a second time is
    // refused.
    data->parent = index_;
    // The first item never counts as joined, as there is no step before it. Append(a), Join(b),
    // Append(c) stores false, true, false: a and b share a step, c follows.
    sequence->items.push_back({data->durationNs, tween.index_, SequenceItemKind::Tween,
                               join && !sequence->items.empty()});
}

void SequenceHandle::AddSequence(SequenceHandle child, bool join) {
    SequenceData* sequence = Buildable();
    if (sequence == nullptr)
        return;
    assert((child.engine_ == nullptr || child.engine_ == engine_) &&
           "SequenceHandle: the sequence was made by another TweenEngine");
    SequenceData* data =
        child.engine_ == engine_ ? engine_->FindSequence(child.index_, child.generation_) : nullptr;
    if (data == nullptr || engine_->SequenceKilled(child.index_))
        return;
    // The ancestor test keeps the parent links a tree: with B already inside A, adding A to B
    // would close a loop.
    const bool free = data->parent == kNoTweenParent && !data->started &&
                      !engine_->IsSelfOrAncestor(child.index_, index_);
    assert(free &&
           "SequenceHandle: a sequence can sit in one sequence only, not in itself or in its "
           "own nested sequences, and not once it plays");
    if (!free)
        return;
    data->parent = index_;
    // The duration stays 0 for now, because the child can still receive items of its own.
    sequence->items.push_back(
        {0, child.index_, SequenceItemKind::Sequence, join && !sequence->items.empty()});
}

SequenceHandle& SequenceHandle::Append(TweenHandle tween) {
    AddTween(tween, false);
    return *this;
}

SequenceHandle& SequenceHandle::Append(SequenceHandle sequence) {
    AddSequence(sequence, false);
    return *this;
}

SequenceHandle& SequenceHandle::Join(TweenHandle tween) {
    AddTween(tween, true);
    return *this;
}

SequenceHandle& SequenceHandle::Join(SequenceHandle sequence) {
    AddSequence(sequence, true);
    return *this;
}

SequenceHandle& SequenceHandle::AppendInterval(double seconds) {
    if (SequenceData* sequence = Buildable()) {
        sequence->items.push_back(
            {TweenEngine::ToDurationNs(seconds), 0, SequenceItemKind::Interval, false});
    }
    return *this;
}

SequenceHandle& SequenceHandle::AppendCallback(TweenCallback callback) {
    if (SequenceData* sequence = Buildable()) {
        sequence->callbacks.push_back(std::move(callback));
        // The item holds the callback's position, 0 for the first, which stays valid when the
        // vector grows and moves its elements.
        const auto number = static_cast<std::uint32_t>(sequence->callbacks.size() - 1);
        sequence->items.push_back({0, number, SequenceItemKind::Callback, false});
    }
    return *this;
}

SequenceHandle& SequenceHandle::SetId(std::string_view id) {
    // Looked up directly rather than through Buildable, so the id can also be set after the
    // sequence has started.
    SequenceData* sequence =
        engine_ != nullptr ? engine_->FindSequence(index_, generation_) : nullptr;
    if (sequence != nullptr)
        sequence->id = engine_->Ids().Intern(id);
    return *this;
}

SequenceHandle& SequenceHandle::SetLink(ObjectRef object) {
    if (SequenceData* sequence = Buildable())
        sequence->links.push_back(engine_->TargetId(object));
    return *this;
}

void SequenceHandle::Kill() {
    // The generation check matters here: the slot may since have been reused, and KillTree is
    // given only the index.
    if (engine_ != nullptr && engine_->FindSequence(index_, generation_) != nullptr) {
        engine_->KillTree(index_);
    }
}

bool SequenceHandle::IsActive() const {
    const SequenceData* sequence =
        engine_ != nullptr ? engine_->FindSequence(index_, generation_) : nullptr;
    // Finished() is already true for an empty sequence that has not started, with cursor and size
    // both 0, so it counts only together with started.
    return sequence != nullptr && !(sequence->started && sequence->Finished()) &&
           !engine_->SequenceKilled(index_);
}

}  // namespace platform
