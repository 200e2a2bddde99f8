#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/loop/FrameSystem.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Ids.h"
#include "platform/scene/Ref.h"

namespace platform {

class Clock;
class Scene;

// Names one started routine; reads as not running once the routine has ended for any reason.
struct RoutineHandle {
    std::uint64_t id = 0;  // 0: no routine
    explicit operator bool() const { return id != 0; }
};

// Runs the deferred routines of one scene. The runtime calls Update in step 4 of the frame,
// after the tweens (Runtime::SetRoutineSystem); the scheduler provides itself to the scene's
// services when constructed, so a component reaches it with
// GetScene().Services().Get<RoutineScheduler>() or through StartRoutine / StopRoutines below.
// Create it after the scene and destroy it before; it destroys every frame it still owns.
//
// Rules:
// - Start runs the routine at once, up to its first suspension, inside the Start call.
// - Update walks the routines by index, checks each one's wait and resumes those whose wait is
//   met. A routine started during an Update (by a resumed routine) has run its first step in
//   its Start call and is next checked in the following Update; its waits count from the time
//   it was started.
// - Before each resume the owner component is checked: once its object is gone (after the end
//   of the frame in which it was destroyed), the routine is stopped, its frame destroyed
//   without resuming. During the frame of the destroy the object still works, and so do its
//   routines. Routines of an inactive object keep running.
// - A stopped routine is never resumed again. A routine that stops itself (or its own
//   component's routines) runs on until its next co_await and is destroyed there.
// - Waits use game time: the clock given to Update, or, between Updates, the clock of the
//   scene's Runtime (found in its services), so a wait started in a frame tick counts from that
//   frame's time.
// - An exception leaving a routine ends that routine. Start rethrows it at once; Update resumes
//   the other routines due in that frame and then rethrows the first one.
// Main thread only; Update must not be called from inside a routine.
class RoutineScheduler final : public FrameSystem {
  public:
    explicit RoutineScheduler(Scene& scene);
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler() override;

    // Starts `routine` on `owner` and runs it to its first suspension. Returns an empty handle
    // when the routine finished within that first step.
    RoutineHandle Start(Component& owner, Routine routine);
    // Stops one routine; returns whether it was still running.
    bool Stop(RoutineHandle handle);
    // Stops every routine started on `owner`. Safe to call from the owner's destructor.
    void StopAll(const Component& owner);

    bool IsRunning(RoutineHandle handle) const;
    // Routines that may still resume (started, not ended, not stopped, owner alive).
    std::size_t RoutineCount() const;

    void Update(const Clock& clock) override;
    // RoutineCount() as the profile's routines.
    void AddCounters(FrameCounters& counters) const override;

  private:
    friend class Routine::promise_type;

    struct Entry {
        Routine::Handle frame;  // empty once the routine has ended and its frame is destroyed
        Ref<Component> owner;
        ComponentId ownerId;
        std::uint64_t id = 0;
        std::uint64_t startedInPass = 0;
        bool running = false;  // on the call stack right now: may not be destroyed
        bool stopped = false;
    };

    struct BusyScope {
        explicit BusyScope(RoutineScheduler& s) : scheduler(s) { ++scheduler.busyDepth_; }
        ~BusyScope() { --scheduler.busyDepth_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        RoutineScheduler& scheduler;
    };
    struct Now {
        std::int64_t timeNanoseconds = 0;
        std::int64_t frame = 0;
    };
    Now CurrentTime() const;
    bool WaitIsMet(Routine::Wait& wait, const Now& now) const;
    // Resumes entries_[index]; afterwards the entry's frame is empty if the routine ended.
    // Returns the exception the routine ended with, if any.
    std::exception_ptr Resume(std::size_t index);
    void EndEntry(Entry& entry);
    // Drops ended entries, unless a scheduler call further up the stack holds indices.
    void RemoveEndedWhenIdle();
    bool Live(const Entry& entry) const;

    Scene* scene_;
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
    std::uint64_t pass_ = 0;
    Now updateNow_;
    // Scheduler calls on the stack that hold entry indices (a resume, a stop): while above
    // zero, entries are only appended, never removed or moved.
    int busyDepth_ = 0;
    bool updating_ = false;
    bool tearingDown_ = false;
};

// Starts a routine on a component through its scene's RoutineScheduler service.
RoutineHandle StartRoutine(Component& owner, Routine routine);
// Stops every routine of a component through its scene's RoutineScheduler service; does
// nothing when the scene has no scheduler (any more).
void StopRoutines(const Component& owner);

}  // namespace platform
