#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/Ids.h"
#include "platform/tween/TweenCallback.h"
#include "platform/tween/TweenData.h"

namespace platform {

enum class SequenceItemKind : std::uint8_t { Tween, Sequence, Interval, Callback };

// One entry of a sequence. Items are kept in the order they were added; an item with `joined`
// set belongs to the same step as the one before it, so each step is a contiguous run.
struct SequenceItem {
    std::int64_t durationNs = 0;  // for a nested sequence, filled in when the outermost starts
    std::uint32_t index = 0;      // tween or sequence slot, or callback number
    SequenceItemKind kind = SequenceItemKind::Interval;
    bool joined = false;
};

// One pooled sequence: a list of steps, each a group of items that start together; the step
// lasts as long as its longest item. Slots are reused with their vectors' capacity, so a warm
// pool builds sequences without allocating. The first cache line holds the step and its state;
// the item lists follow.
struct alignas(64) SequenceData {
    std::int64_t stepDurationNs = 0;
    std::int64_t stepElapsedNs = 0;
    // The scene's DestroyedObjectCount when every link last resolved; kLinksUnchecked until
    // the first check.
    static constexpr std::uint64_t kLinksUnchecked = UINT64_MAX;
    std::uint64_t linksCheckedAt = kLinksUnchecked;
    // The tween slot when the current step is that one tween alone (the common case, played
    // without reading the items), else kNoTweenParent.
    std::uint32_t stepTween = kNoTweenParent;
    std::uint32_t generation = 1;
    std::uint32_t parent = kNoTweenParent;
    std::uint32_t cursor = 0;   // first item of the current step
    std::uint32_t stepEnd = 0;  // one past its last item
    std::uint32_t id = 0;
    bool started = false;  // playing (or nested in one that plays): no more items may be added
    bool stepStarted = false;
    bool killed = false;

    std::vector<SequenceItem> items;
    std::vector<TweenCallback> callbacks;
    // Objects whose loss kills the sequence: those set with SetLink and, on the outermost
    // sequence once it starts, the targets of every tween in its tree.
    std::vector<ObjectId> links;

    bool Finished() const { return cursor >= items.size(); }

    // Back to an empty sequence, keeping the vectors' storage.
    void Clear() {
        items.clear();
        callbacks.clear();
        links.clear();
        linksCheckedAt = kLinksUnchecked;
        stepDurationNs = 0;
        stepElapsedNs = 0;
        cursor = 0;
        stepEnd = 0;
        stepTween = kNoTweenParent;
        id = 0;
        parent = kNoTweenParent;
        started = false;
        stepStarted = false;
        killed = false;
    }
};

}  // namespace platform
