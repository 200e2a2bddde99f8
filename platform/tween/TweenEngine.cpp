#include "platform/tween/TweenEngine.h"

#include "platform/loop/Runtime.h"

#include <algorithm>
#include <cassert>
#include <type_traits>

#include "platform/loop/Clock.h"
#include "platform/loop/StateHasher.h"
#include "platform/scene/Scene.h"

namespace platform {

TweenEngine::TweenEngine(Scene& scene) : scene_(&scene) {
    scene.Services().Provide(this);
    Init();
}

// The scene may already be gone (it is often declared after the engine), so nothing here
// touches it; pooled callbacks are destroyed with the pools.
TweenEngine::~TweenEngine() = default;

void TweenEngine::Init(TweenSettings settings) {
    settings_ = settings;
    const auto tweenCapacity = static_cast<std::size_t>(std::max(settings.tweenCapacity, 0));
    const auto sequenceCapacity = static_cast<std::size_t>(std::max(settings.sequenceCapacity, 0));
    tweens_.reserve(tweenCapacity);
    tweenColds_.reserve(tweenCapacity);
    freeTweens_.reserve(tweenCapacity);
    sequences_.reserve(sequenceCapacity);
    freeSequences_.reserve(sequenceCapacity);
    active_.reserve(tweenCapacity + sequenceCapacity);
    pending_.reserve(tweenCapacity + sequenceCapacity);
    pendingMadeAtNs_.reserve(tweenCapacity + sequenceCapacity);
    firstStepNs_.reserve(tweenCapacity + sequenceCapacity);
    // Sequences are made up front because each one is a separate allocation. Slots are handed
    // out from the back of the free list, so push them in reverse to hand out low slots first.
    const std::size_t existing = sequences_.size();
    for (std::size_t i = existing; i < sequenceCapacity; ++i) {
        sequences_.push_back(std::make_unique<SequenceData>());
    }
    for (std::size_t i = sequenceCapacity; i > existing; --i) {
        freeSequences_.push_back(static_cast<std::uint32_t>(i - 1));
    }
}

TweenHandle TweenEngine::LocalMove(ObjectRef target, const Vec3& localPosition, double seconds) {
    return MakeTween(TweenKind::LocalMove, target, localPosition, seconds, false);
}

TweenHandle TweenEngine::LocalMoveX(ObjectRef target, float localX, double seconds) {
    return MakeTween(TweenKind::LocalMoveX, target, {localX, 0.0f, 0.0f}, seconds, false);
}

TweenHandle TweenEngine::WorldMove(ObjectRef target, const Vec3& worldPosition, double seconds,
                                   bool snapping) {
    return MakeTween(TweenKind::WorldMove, target, worldPosition, seconds, snapping);
}

TweenHandle TweenEngine::LocalScale(ObjectRef target, const Vec3& localScale, double seconds) {
    return MakeTween(TweenKind::LocalScale, target, localScale, seconds, false);
}

TweenHandle TweenEngine::LocalScale(ObjectRef target, float uniformScale, double seconds) {
    return LocalScale(target, Vec3::Uniform(uniformScale), seconds);
}

TweenHandle TweenEngine::LookAt(ObjectRef target, const Vec3& worldPoint, double seconds) {
    return MakeTween(TweenKind::LookAt, target, worldPoint, seconds, false);
}

TweenHandle TweenEngine::MakeTween(TweenKind kind, ObjectRef target, const Vec3& value,
                                   double seconds, bool snapping) {
    const std::uint32_t index = AllocateTween();
    TweenData& tween = tweens_[index];
    TweenColdData& cold = tweenColds_[index];
    cold.target = TargetId(target);
    // The target is alive now (or the id is empty); ForgetLostTargets clears the transform once
    // the object goes.
    GameObject* object = scene_->Resolve(cold.target);
    tween.transform = object != nullptr ? &object->GetTransform() : nullptr;
    tween.durationNs = ToDurationNs(seconds);
    tween.elapsedNs = 0;
    tween.inverseDurationNs =
        tween.durationNs > 0 ? 1.0f / static_cast<float>(tween.durationNs) : 0.0f;
    tween.end[0] = value.x;
    tween.end[1] = value.y;
    tween.end[2] = value.z;
    cold.id = IdTable::kNone;
    tween.parent = kNoTweenParent;
    tween.kind = kind;
    tween.ease = settings_.defaultEase;
    tween.state = TweenState::Waiting;
    tween.snapping = snapping;
    tween.killed = false;
    pending_.push_back({index, false, tween.generation, index, tween.generation});
    pendingMadeAtNs_.push_back(NowNs());
    return {this, index, tween.generation};
}

SequenceHandle TweenEngine::NewSequence() {
    const std::uint32_t index = AllocateSequence();
    const std::uint32_t generation = sequences_[index]->generation;
    pending_.push_back({index, true, generation});
    pendingMadeAtNs_.push_back(NowNs());
    return {this, index, generation};
}

ObjectId TweenEngine::TargetId(const ObjectRef& target) const {
    const GameObject* object = target.Get();
    if (object == nullptr)
        return {};
    assert(&object->GetScene() == scene_ &&
           "TweenEngine: the target belongs to another scene; use that scene's engine");
    return &object->GetScene() == scene_ ? object->Id() : ObjectId{};
}

void TweenEngine::ClearLostTargets() {
    // Free slots are checked too: their transforms are never read, and clearing one is harmless.
    for (std::size_t index = 0; index < tweens_.size(); ++index) {
        TweenData& tween = tweens_[index];
        if (tween.transform != nullptr && scene_->Resolve(tweenColds_[index].target) == nullptr)
            tween.transform = nullptr;
    }
    targetsCheckedAt_ = scene_->DestroyedObjectCount();
}

std::uint32_t TweenEngine::AllocateTween() {
    if (freeTweens_.empty()) {
        tweens_.emplace_back();
        tweenColds_.emplace_back();
        return static_cast<std::uint32_t>(tweens_.size() - 1);
    }
    const std::uint32_t index = freeTweens_.back();
    freeTweens_.pop_back();
    return index;
}

std::uint32_t TweenEngine::AllocateSequence() {
    if (freeSequences_.empty()) {
        sequences_.push_back(std::make_unique<SequenceData>());
        return static_cast<std::uint32_t>(sequences_.size() - 1);
    }
    const std::uint32_t index = freeSequences_.back();
    freeSequences_.pop_back();
    return index;
}

void TweenEngine::FreeTween(std::uint32_t index) {
    ++tweens_[index].generation;
    freeTweens_.push_back(index);
}

void TweenEngine::FreeSequence(std::uint32_t index) {
    SequenceData& sequence = *sequences_[index];
    for (const SequenceItem& item : sequence.items) {
        if (item.kind == SequenceItemKind::Tween)
            FreeTween(item.index);
        if (item.kind == SequenceItemKind::Sequence)
            FreeSequence(item.index);
    }
    sequence.Clear();
    ++sequence.generation;
    freeSequences_.push_back(index);
}

bool TweenEngine::IsRootEntry(const RootEntry& entry) const {
    if (entry.isSequence) {
        const SequenceData& sequence = *sequences_[entry.index];
        return sequence.generation == entry.generation && sequence.parent == kNoTweenParent;
    }
    const TweenData& tween = tweens_[entry.index];
    return tween.generation == entry.generation && tween.parent == kNoTweenParent;
}

void TweenEngine::KillAll() {
    for (std::vector<RootEntry>* list : {&active_, &pending_}) {
        for (const RootEntry& entry : *list) {
            if (!IsRootEntry(entry))
                continue;
            if (entry.isSequence) {
                MarkKilled(*sequences_[entry.index]);
            } else {
                tweens_[entry.index].killed = true;
            }
        }
    }
}

void TweenEngine::Kill(std::string_view id) {
    const std::uint32_t number = ids_.Find(id);
    if (number == IdTable::kNone)
        return;
    for (std::vector<RootEntry>* list : {&active_, &pending_}) {
        for (const RootEntry& entry : *list) {
            if (!IsRootEntry(entry))
                continue;
            if (entry.isSequence) {
                SequenceData& sequence = *sequences_[entry.index];
                if (sequence.id == number)
                    MarkKilled(sequence);
            } else {
                if (tweenColds_[entry.index].id == number)
                    tweens_[entry.index].killed = true;
            }
        }
    }
}

std::size_t TweenEngine::PlayingCount() const {
    std::size_t count = 0;
    for (const std::vector<RootEntry>* list : {&active_, &pending_}) {
        for (const RootEntry& entry : *list) {
            if (!IsRootEntry(entry))
                continue;
            const bool killed =
                entry.isSequence ? sequences_[entry.index]->killed : tweens_[entry.index].killed;
            if (!killed)
                ++count;
        }
    }
    return count;
}

std::int64_t TweenEngine::NowNs() const {
    // Looked up each time, so the engine follows a runtime made after it as well as before.
    if (const Runtime* runtime = scene_->Services().Find<Runtime>())
        return runtime->GetClock().TimeNanoseconds();
    return timeNs_;
}

void TweenEngine::Update(const Clock& clock) {
    Run(clock.DeltaNanoseconds(), clock.TimeNanoseconds());
}

void TweenEngine::AddCounters(FrameCounters& counters) const {
    counters.tweens += static_cast<std::int64_t>(PlayingCount());
}

void TweenEngine::HashState(StateHasher& hasher) const {
    hasher.Add(timeNs_);
    // Free slots keep whatever their last user left; only slots in use count.
    std::vector<bool> freeTween(tweens_.size(), false);
    for (const std::uint32_t index : freeTweens_)
        freeTween[index] = true;
    std::vector<bool> freeSequence(sequences_.size(), false);
    for (const std::uint32_t index : freeSequences_)
        freeSequence[index] = true;
    for (std::size_t index = 0; index < tweens_.size(); ++index) {
        if (freeTween[index])
            continue;
        const TweenData& tween = tweens_[index];
        const TweenColdData& cold = tweenColds_[index];
        hasher.Add(static_cast<std::uint64_t>(index));
        hasher.Add(cold.target.index);
        hasher.Add(cold.target.generation);
        hasher.Add(tween.durationNs);
        hasher.Add(tween.elapsedNs);
        for (int i = 0; i < 3; ++i) {
            hasher.Add(tween.start[i]);
            hasher.Add(tween.end[i]);
        }
        hasher.Add(cold.startW);
        hasher.Add(cold.endW);
        hasher.Add(tween.generation);
        hasher.Add(cold.id);
        hasher.Add(tween.parent);
        hasher.Add(static_cast<std::uint32_t>(tween.kind));
        hasher.Add(static_cast<std::uint32_t>(tween.state));
        hasher.Add(static_cast<bool>(tween.killed));
    }
    for (std::size_t index = 0; index < sequences_.size(); ++index) {
        if (freeSequence[index])
            continue;
        const SequenceData& sequence = *sequences_[index];
        hasher.Add(static_cast<std::uint64_t>(index));
        hasher.Add(sequence.stepDurationNs);
        hasher.Add(StepElapsedNs(sequence));
        hasher.Add(sequence.cursor);
        hasher.Add(sequence.stepEnd);
        hasher.Add(sequence.generation);
        hasher.Add(sequence.id);
        hasher.Add(sequence.parent);
        hasher.Add(sequence.killed);
        hasher.Add(static_cast<std::uint64_t>(sequence.items.size()));
        for (const SequenceItem& item : sequence.items) {
            hasher.Add(item.durationNs);
            hasher.Add(item.index);
            hasher.Add(static_cast<std::uint32_t>(item.kind));
            hasher.Add(item.joined);
        }
    }
    for (const std::vector<RootEntry>* list : {&active_, &pending_}) {
        hasher.Add(static_cast<std::uint64_t>(list->size()));
        for (const RootEntry& entry : *list) {
            hasher.Add(static_cast<std::uint32_t>(entry.index));
            hasher.Add(entry.generation);
            hasher.Add(entry.isSequence != 0);
        }
    }
    for (const std::int64_t madeAtNs : pendingMadeAtNs_)
        hasher.Add(madeAtNs);
}

void TweenEngine::Advance(std::int64_t deltaNs) {
    Run(deltaNs, NowNs() + std::max<std::int64_t>(deltaNs, 0));
}

inline bool TweenEngine::PlayOn(const RootEntry& entry, std::int64_t stepNs, TweenData* tweens,
                                bool stepsChecked) {
    // A matching generation means the tween is still the one the entry played: freeing a
    // standalone tween or a sequence, or moving a sequence to its next step, happens in
    // PlayEntry, which caches the step afresh; killing marks the tween (MarkKilled). A
    // standalone tween appended to a sequence since is left to PlayEntry by its new parent.
    const std::uint32_t slot = entry.stepTween;
    if (slot == kNoTweenParent || (entry.isSequence && !stepsChecked))
        return false;
    TweenData& tween = tweens[slot];
    const std::uint32_t owner = entry.isSequence ? entry.index : kNoTweenParent;
    if (tween.generation != entry.stepTweenGeneration || tween.parent != owner ||
        tween.state != TweenState::Playing || tween.killed || tween.transform == nullptr) {
        return false;
    }
    const std::int64_t after = tween.elapsedNs + stepNs;
    // A tween (or the step it makes up) that ends in this update takes the whole path.
    if (after >= tween.durationNs)
        return false;
    tween.PlayOn(after, tweenColds_[slot]);
    return true;
}

bool TweenEngine::PlayEntry(RootEntry& entry, std::int64_t stepNs) {
    if (entry.isSequence) {
        SequenceData& sequence = *sequences_[entry.index];
        if (sequence.generation != entry.generation || sequence.parent != kNoTweenParent)
            return false;
        SyncStep(sequence);
        const bool keep = RunSequence(entry.index, stepNs);
        if (keep)
            CacheStep(entry);
        return keep;
    }
    const TweenData& tween = tweens_[entry.index];
    if (tween.generation != entry.generation || tween.parent != kNoTweenParent)
        return false;
    return PlayStandaloneFully(entry.index, stepNs);
}

namespace {
// How far ahead of the walk a target's transform is asked for.
constexpr std::size_t kPrefetchAhead = 8;
}  // namespace

void TweenEngine::Run(std::int64_t deltaNs, std::int64_t nowNs) {
    assert(!updating_ && "TweenEngine::Advance: called from inside a tween callback");
    if (updating_)
        return;
    updating_ = true;
    // The engine is never left "updating", whatever throws.
    struct UpdatingScope {
        TweenEngine& engine;
        ~UpdatingScope() { engine.updating_ = false; }
    } updatingScope{*this};
    // Clamped so that no sum of times can overflow.
    deltaNs = std::clamp<std::int64_t>(deltaNs, 0, ToDurationNs(kMaxSeconds));
    timeNs_ = nowNs;
    ForgetLostTargets();
    const std::uint64_t destroyedAtStart = scene_->DestroyedObjectCount();
    const std::size_t firstNew = active_.size();

    // What was made since the last update starts now, except what was appended to a sequence
    // (its sequence plays it). Things made during this update wait in pending_ for the next.
    firstStepNs_.clear();
    for (std::size_t k = 0; k < pending_.size(); ++k) {
        if (!IsRootEntry(pending_[k]))
            continue;
        active_.push_back(pending_[k]);
        firstStepNs_.push_back(std::clamp<std::int64_t>(nowNs - pendingMadeAtNs_[k], 0, deltaNs));
    }
    pending_.clear();
    pendingMadeAtNs_.clear();

    // Walk by index: callbacks may kill entries (they are only marked) or add new ones (to
    // pending_), but never change active_ itself, so its storage and length are read once. An
    // entry that stopped being a root was appended to a sequence by a callback earlier in this
    // walk; that sequence plays and frees it. Only PlayEntry runs callbacks: after it the tween
    // slots may have moved (new tweens) and objects may have gone, so both are read again.
    RootEntry* const entries = active_.data();
    const std::size_t count = active_.size();
    std::size_t i = 0;
    std::size_t kept = 0;
    TweenData* tweens = tweens_.data();
    // Cached steps of sequences play while no object went since their links were checked.
    bool stepsChecked = stepsCheckedAt_ == destroyedAtStart;
    // Entries that were active before this update all play the whole delta; the new ones play
    // from when they were made, and all start in it, which PlayOn never does. One loop each, so
    // that the common one picks no step and the new ones go straight to PlayEntry.
    const auto walk = [&](std::size_t end, auto stepOf, auto mayPlayOn) {
        for (; i < end; ++i) {
            // Read in place (not copied field by field), and moved down whole when kept.
            RootEntry& entry = entries[i];
            // The targets' lines are what the walk waits for (entries and slots come in order,
            // targets wherever their objects lie): ask for the one a few entries on. A stale
            // entry's pointer is harmless, a prefetch never faults.
            if (mayPlayOn && i + kPrefetchAhead < end) {
                const std::uint32_t ahead = entries[i + kPrefetchAhead].stepTween;
                if (ahead != kNoTweenParent)
                    __builtin_prefetch(tweens[ahead].transform, 1);
            }
            const std::int64_t stepNs = stepOf(i);
            if (!mayPlayOn || !PlayOn(entry, stepNs, tweens, stepsChecked)) {
                const bool keep = PlayEntry(entry, stepNs);
                tweens = tweens_.data();
                stepsChecked = stepsChecked && scene_->DestroyedObjectCount() == destroyedAtStart;
                if (!keep)
                    continue;
            }
            if (kept != i)
                entries[kept] = entry;
            ++kept;
        }
    };
    // A callback that throws ends its own sequence (killed, freed in the next update); everything
    // the walk did not reach plays on from the next update.
    try {
        walk(
            firstNew, [deltaNs](std::size_t) { return deltaNs; }, std::true_type{});
        walk(
            count, [this, firstNew](std::size_t k) { return firstStepNs_[k - firstNew]; },
            std::false_type{});
    } catch (...) {
        KeepAfterThrow(i, kept);
        throw;
    }
    active_.resize(kept);
    // Every cached step was checked at this count, unless a callback destroyed objects at once.
    stepsCheckedAt_ =
        scene_->DestroyedObjectCount() == destroyedAtStart ? destroyedAtStart : kStepsUnchecked;
}

void TweenEngine::CacheStep(RootEntry& entry) const {
    const SequenceData& sequence = *sequences_[entry.index];
    entry.stepTween = kNoTweenParent;
    if (sequence.killed || !sequence.stepStarted || sequence.stepTween == kNoTweenParent)
        return;
    const TweenData& tween = tweens_[sequence.stepTween];
    if (tween.state != TweenState::Playing || tween.killed)
        return;
    entry.stepTween = sequence.stepTween;
    entry.stepTweenGeneration = tween.generation;
}

std::int64_t TweenEngine::StepElapsedNs(const SequenceData& sequence) const {
    if (sequence.parent == kNoTweenParent && sequence.stepStarted &&
        sequence.stepTween != kNoTweenParent) {
        const TweenData& tween = tweens_[sequence.stepTween];
        if (tween.state == TweenState::Playing)
            return tween.elapsedNs;
    }
    return sequence.stepElapsedNs;
}

void TweenEngine::SyncStep(SequenceData& sequence) const {
    sequence.stepElapsedNs = StepElapsedNs(sequence);
}

void TweenEngine::MarkKilled(SequenceData& root) {
    root.killed = true;
    if (root.stepStarted && root.stepTween != kNoTweenParent)
        tweens_[root.stepTween].killed = true;
}

void TweenEngine::KeepAfterThrow(std::size_t thrower, std::size_t kept) {
    if (thrower < active_.size()) {
        const RootEntry& entry = active_[thrower];
        if (IsRootEntry(entry)) {
            if (entry.isSequence) {
                MarkKilled(*sequences_[entry.index]);
            } else {
                tweens_[entry.index].killed = true;
            }
        }
    }
    // Entries before the thrower were compacted into [0, kept); it and the rest stay.
    const auto rest =
        active_.begin() + static_cast<std::ptrdiff_t>(std::min(thrower, active_.size()));
    const std::size_t restCount = static_cast<std::size_t>(active_.end() - rest);
    std::move(rest, active_.end(), active_.begin() + static_cast<std::ptrdiff_t>(kept));
    active_.resize(kept + restCount);
}

bool TweenEngine::PlayStandaloneFully(std::uint32_t index, std::int64_t stepNs) {
    TweenData& tween = tweens_[index];
    TweenColdData& cold = tweenColds_[index];
    bool keep = !tween.killed;
    if (keep && tween.state == TweenState::Waiting)
        keep = tween.Start(cold);
    if (keep)
        keep = tween.AdvanceTo(tween.elapsedNs + stepNs, cold);
    keep = keep && tween.state != TweenState::Complete;
    if (!keep)
        FreeTween(index);
    return keep;
}

bool TweenEngine::RunSequence(std::uint32_t index, std::int64_t deltaNs) {
    SequenceData& sequence = *sequences_[index];
    if (!sequence.killed && !sequence.started)
        StartTree(index, index);
    // Objects only go at the frame's destroy flush: while none went, the links still hold.
    if (sequence.linksCheckedAt != scene_->DestroyedObjectCount()) {
        for (const ObjectId& link : sequence.links) {
            if (scene_->Resolve(link) == nullptr) {
                sequence.killed = true;
                break;
            }
        }
        sequence.linksCheckedAt = scene_->DestroyedObjectCount();
    }
    if (!sequence.killed && AdvanceSequence(index, deltaNs, index) && !sequence.Finished()) {
        return true;
    }
    FreeSequence(index);
    return false;
}

std::int64_t TweenEngine::StartTree(std::uint32_t index, std::uint32_t root) {
    SequenceData& sequence = *sequences_[index];
    SequenceData& rootSequence = *sequences_[root];
    sequence.started = true;
    if (index != root) {
        rootSequence.links.insert(rootSequence.links.end(), sequence.links.begin(),
                                  sequence.links.end());
    }
    std::int64_t total = 0;
    std::int64_t step = 0;
    for (SequenceItem& item : sequence.items) {
        if (item.kind == SequenceItemKind::Tween) {
            rootSequence.links.push_back(tweenColds_[item.index].target);
        } else if (item.kind == SequenceItemKind::Sequence) {
            item.durationNs = StartTree(item.index, root);
        }
        if (!item.joined) {
            total += step;
            step = 0;
        }
        step = std::max(step, item.durationNs);
    }
    return total + step;
}

bool TweenEngine::AdvanceSequence(std::uint32_t index, std::int64_t deltaNs, std::uint32_t root) {
    // Sequences do not move (see sequences_), so these stay valid across callbacks; tween
    // slots may, so they are looked up afresh each time.
    SequenceData& sequence = *sequences_[index];
    bool& rootKilled = sequences_[root]->killed;
    while (!sequence.Finished()) {
        if (!sequence.stepStarted) {
            sequence.stepEnd = sequence.cursor + 1;
            while (sequence.stepEnd < sequence.items.size() &&
                   sequence.items[sequence.stepEnd].joined) {
                ++sequence.stepEnd;
            }
            sequence.stepDurationNs = 0;
            for (std::uint32_t i = sequence.cursor; i < sequence.stepEnd; ++i) {
                sequence.stepDurationNs =
                    std::max(sequence.stepDurationNs, sequence.items[i].durationNs);
            }
            sequence.stepElapsedNs = 0;
            sequence.stepStarted = true;
            const SequenceItem& first = sequence.items[sequence.cursor];
            sequence.stepTween =
                sequence.stepEnd == sequence.cursor + 1 && first.kind == SequenceItemKind::Tween
                    ? first.index
                    : kNoTweenParent;
            for (std::uint32_t i = sequence.cursor; i < sequence.stepEnd; ++i) {
                const SequenceItem item = sequence.items[i];
                if (item.kind == SequenceItemKind::Tween) {
                    if (!tweens_[item.index].Start(tweenColds_[item.index]))
                        rootKilled = true;
                } else if (item.kind == SequenceItemKind::Callback) {
                    sequence.callbacks[item.index]();
                    ForgetLostTargets();
                }
                if (rootKilled)
                    return false;
            }
        }
        const std::int64_t before = sequence.stepElapsedNs;
        const std::int64_t after = before + std::min(deltaNs, sequence.stepDurationNs - before);
        // A step of one tween alone plays without reading the items.
        const std::uint32_t first =
            sequence.stepTween != kNoTweenParent ? sequence.stepEnd : sequence.cursor;
        if (sequence.stepTween != kNoTweenParent) {
            TweenData& tween = tweens_[sequence.stepTween];
            if (tween.state == TweenState::Playing &&
                !tween.AdvanceTo(after, tweenColds_[sequence.stepTween])) {
                rootKilled = true;
                return false;
            }
        }
        for (std::uint32_t i = first; i < sequence.stepEnd; ++i) {
            const SequenceItem item = sequence.items[i];
            if (item.kind == SequenceItemKind::Tween) {
                TweenData& tween = tweens_[item.index];
                if (tween.state == TweenState::Playing &&
                    !tween.AdvanceTo(after, tweenColds_[item.index])) {
                    rootKilled = true;
                    return false;
                }
            } else if (item.kind == SequenceItemKind::Sequence) {
                // The nested sequence runs on the step's clock, clamped to its own length.
                const std::int64_t nestedDelta =
                    std::min(after, item.durationNs) - std::min(before, item.durationNs);
                if (!AdvanceSequence(item.index, nestedDelta, root))
                    return false;
            }
        }
        sequence.stepElapsedNs = after;
        deltaNs -= after - before;
        if (after < sequence.stepDurationNs)
            return true;
        // The step is over: its leftover time goes on to the next step in this same update.
        sequence.cursor = sequence.stepEnd;
        sequence.stepStarted = false;
    }
    return true;
}

TweenData* TweenEngine::FindTween(std::uint32_t index, std::uint32_t generation) {
    if (index >= tweens_.size() || tweens_[index].generation != generation)
        return nullptr;
    return &tweens_[index];
}

SequenceData* TweenEngine::FindSequence(std::uint32_t index, std::uint32_t generation) {
    if (index >= sequences_.size() || sequences_[index]->generation != generation)
        return nullptr;
    return sequences_[index].get();
}

std::uint32_t TweenEngine::RootOf(std::uint32_t sequenceIndex) const {
    while (sequences_[sequenceIndex]->parent != kNoTweenParent) {
        sequenceIndex = sequences_[sequenceIndex]->parent;
    }
    return sequenceIndex;
}

bool TweenEngine::TweenKilled(const TweenData& tween) const {
    return tween.parent == kNoTweenParent ? tween.killed : SequenceKilled(tween.parent);
}

bool TweenEngine::SequenceKilled(std::uint32_t sequenceIndex) const {
    return sequences_[RootOf(sequenceIndex)]->killed;
}

std::int64_t TweenEngine::ToDurationNs(double seconds) {
    if (!(seconds > 0.0))
        return 0;  // also NaN
    return Clock::FromSeconds(std::min(seconds, kMaxSeconds));
}

void TweenEngine::KillTree(std::uint32_t sequenceIndex) {
    MarkKilled(*sequences_[RootOf(sequenceIndex)]);
}

bool TweenEngine::IsSelfOrAncestor(std::uint32_t candidate, std::uint32_t sequenceIndex) const {
    for (std::uint32_t i = sequenceIndex; i != kNoTweenParent; i = sequences_[i]->parent) {
        if (i == candidate)
            return true;
    }
    return false;
}

}  // namespace platform
