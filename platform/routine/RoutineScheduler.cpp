/*
 * Keeps the started coroutine frames in one list and drives them: Start appends a frame and runs
 * its first step, Update polls the waits and resumes those that are met, and both go through
 * Resume. Routines may call back into the scheduler while they run or are destroyed, so ending a
 * routine and removing its entry are separate steps. EndEntry empties the frame at once, while the
 * entry stays until no call further up the stack relies on its index.
 */
#include "platform/routine/RoutineScheduler.h"

#include <cassert>
#include <utility>

#include "platform/loop/Clock.h"
#include "platform/loop/Runtime.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

namespace platform {

RoutineScheduler::RoutineScheduler(Scene& scene) : scene_(&scene) {
    scene.Services().Provide(this);
}

RoutineScheduler::~RoutineScheduler() {
    // From here on Start refuses new routines, so locals destroyed below cannot refill the list.
    tearingDown_ = true;
    // A frame's locals may call back into the scheduler while being destroyed; take each frame
    // out of the list before destroying it.
    while (!entries_.empty()) {
        Routine::Handle frame = entries_.back().frame;
        entries_.pop_back();
        if (frame)
            frame.destroy();
    }
    // Withdraws the service only if it is still this scheduler; another one may have been provided
    // since.
    if (scene_->Services().Find<RoutineScheduler>() == this) {
        scene_->Services().Provide<RoutineScheduler>(nullptr);
    }
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    assert(routine &&
           "RoutineScheduler::Start: the Routine is empty (moved from or default); "
           "pass the result of calling a coroutine");
    // On this early return the parameter still owns its frame, if any, and destroys it unrun.
    if (tearingDown_ || !routine)
        return {};
    Routine::Handle frame = routine.Release();
    // Must be set before the first resume, because time and frame waits ask the scheduler for the
    // current time.
    frame.promise().scheduler_ = this;

    Entry entry;
    entry.frame = frame;
    entry.owner = Ref<Component>(owner);
    entry.ownerId = owner.Id();
    entry.id = nextId_++;
    entry.startedInPass = pass_;
    const RoutineHandle handle{entry.id};
    entries_.push_back(std::move(entry));

    const std::size_t index = entries_.size() - 1;
    std::exception_ptr error;
    bool ended;
    {
        const BusyScope busy(*this);
        error = Resume(index);
        // Read while the busy scope still protects the index; the cleanup below may move or remove
        // the entry.
        ended = !entries_[index].frame;
    }
    RemoveEndedWhenIdle();
    if (error)
        std::rethrow_exception(error);
    return ended ? RoutineHandle{} : handle;
}

std::exception_ptr RoutineScheduler::Resume(std::size_t index) {
    Routine::Handle frame = entries_[index].frame;
    // While this is set, Stop and StopAll only mark the entry, since a frame that is executing
    // must not be destroyed. The check after the resume then ends it.
    entries_[index].running = true;
    frame.resume();
    // Routines started during the resume may have grown the list: fetch the entry again. No
    // entry is removed while the scheduler is busy, so the index still names it.
    Entry& entry = entries_[index];
    entry.running = false;
    std::exception_ptr error;
    if (frame.done() || entry.stopped) {
        // Taken out first: the exception is stored in the promise, which is destroyed with the
        // frame.
        error = std::exchange(frame.promise().exception_, nullptr);
        EndEntry(entry);
    }
    return error;
}

void RoutineScheduler::EndEntry(Entry& entry) {
    // Emptied before the destroy, so calls made by the locals' destructors see the routine as
    // ended and cannot destroy it twice.
    Routine::Handle frame = std::exchange(entry.frame, {});
    entry.stopped = true;
    // Destroying runs the frame's local destructors, which may start routines and so move the
    // list: `entry` must not be used after this line.
    if (frame)
        frame.destroy();
}

bool RoutineScheduler::Stop(RoutineHandle handle) {
    if (!handle)
        return false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        if (entry.id != handle.id)
            continue;
        // Read before the flag is set, so a second Stop on a routine still running to its next
        // suspension returns false.
        const bool wasRunning = Live(entry);
        entry.stopped = true;
        if (!entry.running) {
            const BusyScope busy(*this);
            EndEntry(entry);
        }
        RemoveEndedWhenIdle();
        return wasRunning;
    }
    return false;
}

void RoutineScheduler::StopAll(const Component& owner) {
    // Matches by id, not through the owner reference, so entries are found even if that reference
    // no longer resolves.
    const ComponentId ownerId = owner.Id();
    {
        const BusyScope busy(*this);
        // The size is read again each turn, so a routine that a destroyed frame's locals start on
        // the same owner is stopped too.
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            Entry& entry = entries_[i];
            if (entry.ownerId != ownerId || entry.stopped)
                continue;
            entry.stopped = true;
            if (!entry.running)
                EndEntry(entry);
        }
    }
    RemoveEndedWhenIdle();
}

// An entry whose owner is gone counts as ended here, although its frame remains until an Update or
// a stop destroys it.
bool RoutineScheduler::Live(const Entry& entry) const {
    return entry.frame && !entry.stopped && entry.owner;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    if (!handle)
        return false;
    for (const Entry& entry : entries_) {
        if (entry.id == handle.id)
            return Live(entry);
    }
    return false;
}

std::size_t RoutineScheduler::RoutineCount() const {
    std::size_t count = 0;
    for (const Entry& entry : entries_)
        count += Live(entry) ? 1 : 0;
    return count;
}

void RoutineScheduler::RemoveEndedWhenIdle() {
    if (busyDepth_ > 0 || updating_)
        return;
    // Fills each gap with the last entry, so order is not kept: with B ended, A B C D becomes A D
    // C. The index stays put to check the moved-in entry.
    for (std::size_t i = 0; i < entries_.size();) {
        if (entries_[i].frame) {
            ++i;
            continue;
        }
        entries_[i] = std::move(entries_.back());
        entries_.pop_back();
    }
}

RoutineScheduler::Now RoutineScheduler::CurrentTime() const {
    // Waits begun during an Update all count from that pass's time. Outside one, without a
    // Runtime, the last Update's time serves.
    if (updating_)
        return updateNow_;
    if (const Runtime* runtime = scene_->Services().Find<Runtime>()) {
        const Clock& clock = runtime->GetClock();
        return Now{clock.TimeNanoseconds(), clock.FrameCount()};
    }
    return updateNow_;
}

bool RoutineScheduler::WaitIsMet(Routine::Wait& wait, const Now& now) const {
    switch (wait.kind) {
        case Routine::Wait::Kind::kNone:
            return true;
        case Routine::Wait::Kind::kNextFrame:
            // A wait begun in frame 12 is not met by an Update in frame 12, only from frame 13 on.
            return now.frame > wait.frame;
        case Routine::Wait::Kind::kTime:
            return now.timeNanoseconds >= wait.deadlineNanoseconds;
        case Routine::Wait::Kind::kPredicate:
            return wait.predicate();
        case Routine::Wait::Kind::kRequest:
            return wait.requestDone(wait.request);
    }
    return true;
}

void RoutineScheduler::Update(const Clock& clock) {
    assert(!updating_ && busyDepth_ == 0 &&
           "RoutineScheduler::Update: called from inside a routine; only the runtime's frame "
           "may call it");
    updating_ = true;
    // A predicate or a request's IsDone may throw; the scheduler must stay usable.
    struct UpdatingScope {
        bool& flag;
        ~UpdatingScope() { flag = false; }
    } updatingScope{updating_};
    // A routine started between Updates carries the previous pass number, so this increment makes
    // it eligible now.
    ++pass_;
    updateNow_ = Now{clock.TimeNanoseconds(), clock.FrameCount()};
    std::exception_ptr firstError;

    for (std::size_t i = 0; i < entries_.size();) {
        Entry& entry = entries_[i];
        if (entry.frame && !entry.stopped && !entry.owner)
            EndEntry(entries_[i]);
        if (!entries_[i].frame) {
            // Swap-pop: the moved-in entry has not been looked at in this pass yet.
            entries_[i] = std::move(entries_.back());
            entries_.pop_back();
            continue;
        }
        // Routines started in this pass ran their first step in Start; they wait for the next.
        if (entries_[i].startedInPass == pass_ ||
            !WaitIsMet(entries_[i].frame.promise().wait_, updateNow_)) {
            ++i;
            continue;
        }
        // Cleared before the resume, not after, because the routine's next co_await writes its new
        // wait here.
        entries_[i].frame.promise().wait_ = Routine::Wait{};
        std::exception_ptr error = Resume(i);
        if (error && !firstError)
            firstError = error;
        if (!entries_[i].frame)
            continue;  // removed at the top of the next turn
        ++i;
    }

    // Cleared by hand because RemoveEndedWhenIdle does nothing while it is set; the guard covers
    // exits by exception.
    updating_ = false;
    RemoveEndedWhenIdle();
    if (firstError)
        std::rethrow_exception(firstError);
}

void RoutineScheduler::AddCounters(FrameCounters& counters) const {
    counters.routines += static_cast<std::int64_t>(RoutineCount());
}

RoutineHandle StartRoutine(Component& owner, Routine routine) {
    return owner.GetScene().Services().Get<RoutineScheduler>().Start(owner, std::move(routine));
}

void StopRoutines(const Component& owner) {
    // Find gives null once the scheduler has withdrawn itself, so components outliving it can
    // still call this.
    if (RoutineScheduler* scheduler = owner.GetScene().Services().Find<RoutineScheduler>()) {
        scheduler->StopAll(owner);
    }
}

}  // namespace platform
