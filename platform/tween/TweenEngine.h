#pragma once

// Tweens and sequences of tweens on scene objects.
//
// A component looks the engine up once and builds a sequence in one go; it plays by itself
// from the next update (step 4 of the frame) and its pooled storage is released when it ends:
//
//     void Door::Created() { tweens_ = &GetScene().Services().Get<platform::TweenEngine>(); }
//
//     void Door::Open() {
//         platform::TweenEngine& tweens = *tweens_;
//         tweens.Kill("doorOpen");  // restart rather than stack two openings
//         tweens.NewSequence()
//             .SetId("doorOpen")
//             .Append(tweens.LocalMove(Object(), {0.0f, 3.0f, 0.0f}, 0.5))
//             .Join(tweens.LocalScale(Object(), 1.1f, 0.5))  // grows while it moves
//             .AppendInterval(0.25)
//             .AppendCallback([this] { OnOpened(); });
//     }
//
// A tween made and never appended plays on its own (`tweens.LookAt(Object(), point, 0.3);`).
// Each tween captures its start value when it starts playing, not when it is built, so a tween
// appended after a move starts from where the move ended. The sequence dies quietly with any
// object it tweens (or is linked to, SequenceHandle::SetLink), so a callback never runs for a
// component whose object is gone.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/loop/FrameSystem.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"
#include "platform/tween/Ease.h"
#include "platform/tween/IdTable.h"
#include "platform/tween/SequenceData.h"
#include "platform/tween/SequenceHandle.h"
#include "platform/tween/TweenData.h"
#include "platform/tween/TweenHandle.h"

namespace platform {

class Clock;
class Scene;
class StateHasher;

struct TweenSettings {
    // Ease of every new tween that does not set its own.
    Ease defaultEase = kDefaultEase;
    // Pooled slots made ready by Init, so that the first tweens and sequences do not allocate.
    // The pools grow past these when needed and never shrink.
    int tweenCapacity = 256;
    int sequenceCapacity = 64;
};

// Plays tweens and sequences in time with the frame clock. Time is counted in integer
// nanoseconds; a step that ends inside an update hands its leftover time to the next step in the
// same update, and a callback at sequence time T runs once, in the update that reaches T.
// Things play in the order they were made. All calls are made on the main thread.
// An exception from a callback leaves Update; the sequence that threw is killed, everything else
// plays on from the next update.
class TweenEngine final : public FrameSystem {
  public:
    // Provides itself to scene.Services(). The engine must outlive the scene's components.
    explicit TweenEngine(Scene& scene);
    TweenEngine(const TweenEngine&) = delete;
    TweenEngine& operator=(const TweenEngine&) = delete;
    ~TweenEngine() override;

    // Applies settings and makes the pools ready. Callable again at any time: it keeps what is
    // playing and only grows the pools.
    void Init(TweenSettings settings = {});
    const TweenSettings& Settings() const { return settings_; }

    // Durations are in seconds; negative or NaN counts as 0 (the end value is written in the
    // first update), and more than kMaxSeconds counts as kMaxSeconds. An empty target, or one
    // from another scene, makes a tween that stops quietly in its first update.
    static constexpr double kMaxSeconds = 1.0e6;
    TweenHandle LocalMove(ObjectRef target, const Vec3& localPosition, double seconds);
    TweenHandle LocalMoveX(ObjectRef target, float localX, double seconds);
    // With snapping, each written world position is rounded to whole numbers.
    TweenHandle WorldMove(ObjectRef target, const Vec3& worldPosition, double seconds,
                          bool snapping = false);
    TweenHandle LocalScale(ObjectRef target, const Vec3& localScale, double seconds);
    TweenHandle LocalScale(ObjectRef target, float uniformScale, double seconds);
    // Turns the object (its world rotation) until its +z faces `worldPoint`, +y kept up.
    TweenHandle LookAt(ObjectRef target, const Vec3& worldPoint, double seconds);
    SequenceHandle NewSequence();

    // Kill every outermost sequence and standalone tween with this id / everything. Nothing
    // killed jumps to its end value or runs another callback. Safe from inside a callback,
    // including one of a sequence being killed.
    void Kill(std::string_view id);
    void KillAll();

    // Advances everything by the clock's frame length.
    void Update(const Clock& clock) override;
    // PlayingCount() as the profile's tweens.
    void AddCounters(FrameCounters& counters) const override;
    // Advances everything by `deltaNanoseconds`, what Update does (negative counts as 0, more
    // than kMaxSeconds as kMaxSeconds).
    void Advance(std::int64_t deltaNanoseconds);

    // Outermost sequences and standalone tweens that are waiting to start or playing.
    std::size_t PlayingCount() const;
    // Adds everything that decides what the tweens do next to `hasher`: the engine's time and
    // every tween and sequence in use, with its target, times, values and place in its steps.
    void HashState(StateHasher& hasher) const;

  private:
    friend class TweenHandle;
    friend class SequenceHandle;

    // An outermost sequence or standalone tween, in the order things were made.
    // Its generation tells a stale entry (the slot was freed through a sequence it was
    // appended to, and maybe reused) from a live one.
    struct RootEntry {
        std::uint32_t index : 31;
        std::uint32_t isSequence : 1;
        std::uint32_t generation;
        // For a sequence whose current step is one playing tween alone, after an update that
        // walked it: that tween's slot and generation, so that the next updates play the step
        // from here without reading the sequence (PlayOn); kNoTweenParent otherwise. For a
        // standalone tween: its own slot and generation.
        std::uint32_t stepTween = kNoTweenParent;
        std::uint32_t stepTweenGeneration = 0;
    };
    static_assert(sizeof(RootEntry) == 16, "RootEntry grew: the walk reads one per root");
    // Game time now: the clock of the scene's Runtime when it has one (made before or after
    // this engine), else the time of the last update.
    std::int64_t NowNs() const;
    void Run(std::int64_t deltaNs, std::int64_t nowNs);
    // Repairs active_ when Run is left by an exception from the entry at `thrower`.
    void KeepAfterThrow(std::size_t thrower, std::size_t kept);

    TweenHandle MakeTween(TweenKind kind, ObjectRef target, const Vec3& value, double seconds,
                          bool snapping);
    // Clears the transform of every tween whose target was destroyed since the last check, so
    // that the walk may use the transforms without looking the objects up. Run calls it first
    // and after every callback (the only code it runs that might destroy objects at once).
    void ForgetLostTargets() {
        if (targetsCheckedAt_ != scene_->DestroyedObjectCount())
            ClearLostTargets();
    }
    void ClearLostTargets();
    std::uint32_t AllocateTween();
    std::uint32_t AllocateSequence();
    void FreeTween(std::uint32_t index);
    void FreeSequence(std::uint32_t index);

    // Returns whether the root keeps playing; frees it when it does not.
    bool RunSequence(std::uint32_t index, std::int64_t deltaNs);
    // The common update of an entry in one go: its step (a standalone tween's is the tween
    // itself) is one playing tween that plays on past this update, so nothing else is read.
    // Returns false, having changed nothing, when the update needs PlayEntry. `tweens` is
    // tweens_.data(); `stepsChecked` whether no object went since the cached steps' sequences
    // had their links checked.
    bool PlayOn(const RootEntry& entry, std::int64_t stepNs, TweenData* tweens, bool stepsChecked);
    // Everything else: starts, ends, callbacks, lost targets. Returns whether the entry stays.
    [[gnu::noinline]] bool PlayEntry(RootEntry& entry, std::int64_t stepNs);
    // The entry's cached step after RunSequence kept the sequence playing.
    void CacheStep(RootEntry& entry) const;
    // Brings stepElapsedNs up to date: while a root's step is one tween alone, PlayOn
    // advances only the tween, whose elapsed time is the step's.
    void SyncStep(SequenceData& sequence) const;
    std::int64_t StepElapsedNs(const SequenceData& sequence) const;
    // Marks a root sequence killed, also for PlayOn (through its step's tween).
    void MarkKilled(SequenceData& root);
    // One update of a standalone root tween; false when it ended (and was freed).
    bool PlayStandaloneFully(std::uint32_t index, std::int64_t stepNs);
    // Locks the tree under `index`, fills nested durations and gathers links into `root`.
    // Returns the sequence's length.
    std::int64_t StartTree(std::uint32_t index, std::uint32_t root);
    // False when the root was killed on the way (by a callback or a lost target).
    bool AdvanceSequence(std::uint32_t index, std::int64_t deltaNs, std::uint32_t root);
    // The entry's slot is live and plays at the top level (not inside a sequence).
    bool IsRootEntry(const RootEntry& entry) const;

    // For the handles.
    TweenData* FindTween(std::uint32_t index, std::uint32_t generation);
    SequenceData* FindSequence(std::uint32_t index, std::uint32_t generation);
    std::uint32_t RootOf(std::uint32_t sequenceIndex) const;
    bool TweenKilled(const TweenData& tween) const;
    bool SequenceKilled(std::uint32_t sequenceIndex) const;
    void KillTree(std::uint32_t sequenceIndex);
    bool IsSelfOrAncestor(std::uint32_t candidate, std::uint32_t sequenceIndex) const;
    static std::int64_t ToDurationNs(double seconds);
    ObjectId TargetId(const ObjectRef& target) const;
    IdTable& Ids() { return ids_; }
    TweenColdData& ColdOf(std::uint32_t tweenIndex) { return tweenColds_[tweenIndex]; }

    Scene* scene_;
    std::int64_t timeNs_ = 0;  // game time of the last update
    TweenSettings settings_;
    std::vector<TweenData> tweens_;
    std::vector<TweenColdData> tweenColds_;  // beside tweens_, slot for slot
    std::vector<std::uint32_t> freeTweens_;
    // The scene's DestroyedObjectCount when the tweens' transforms were last checked.
    std::uint64_t targetsCheckedAt_ = 0;
    // Sequences stay at one address for their life: a callback may make new sequences (growing
    // this vector) while the engine walks the one that called it.
    std::vector<std::unique_ptr<SequenceData>> sequences_;
    std::vector<std::uint32_t> freeSequences_;
    std::vector<RootEntry> active_;
    std::vector<RootEntry> pending_;  // made since the last update
    // Game time at which each of pending_ was made. Its first update plays only the time since
    // then, so something made during a frame's ticks starts at that frame's time, as routines do.
    std::vector<std::int64_t> pendingMadeAtNs_;
    // During an update: the time the entries that became active in it play (from pending_).
    std::vector<std::int64_t> firstStepNs_;
    // The scene's DestroyedObjectCount at which every cached step in active_ had its sequence's
    // links checked; a cached step plays only while no object went since.
    static constexpr std::uint64_t kStepsUnchecked = UINT64_MAX;
    std::uint64_t stepsCheckedAt_ = kStepsUnchecked;
    IdTable ids_;
    bool updating_ = false;
};

}  // namespace platform
