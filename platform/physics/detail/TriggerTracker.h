#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/detail/Records.h"

namespace platform::detail {

// Two colliders that touch, at least one a trigger; `low` was registered before `high`. Their
// registration numbers are kept beside them, so sorting and comparing pairs reads no record.
struct TriggerPair {
    ColliderRecord* low = nullptr;
    ColliderRecord* high = nullptr;
    std::uint64_t lowSequence = 0;
    std::uint64_t highSequence = 0;
    static TriggerPair Of(ColliderRecord& a, ColliderRecord& b) {
        return a.sequence < b.sequence ? TriggerPair{&a, &b, a.sequence, b.sequence}
                                       : TriggerPair{&b, &a, b.sequence, a.sequence};
    }
    bool operator<(const TriggerPair& o) const {
        return lowSequence != o.lowSequence ? lowSequence < o.lowSequence
                                            : highSequence < o.highSequence;
    }
    bool operator==(const TriggerPair& o) const { return low == o.low && high == o.high; }
};

struct TriggerChange {
    bool enter = false;
    TriggerPair pair;
};

// Finds which trigger pairs touch after a step and what changed since the previous step.
//
// Only the parts of bodies are tested: each part's bounding box is looked up in the broadphase
// and the few candidates get an exact contact test (touching or overlapping, distance <= 0), so
// the cost grows with the bodies, not with the level's static colliders and triggers.
//
// Each pair is found by one part (the one that tests it), and the pairs that touch are those
// that the parts looked at in the last Update found. A part that may keep what it found (see
// MayReuse), such as a resting brick, keeps its pairs as they are. Only the pairs of parts
// tested again, or no longer looked at, are compared with the held ones. While no collider
// goes away and no body joins or leaves the world, an Update looks only at the parts noted
// as changed and at the resting ones whose boxes meet a change; a resting brick far from
// everything that moves costs nothing.
class TriggerTracker {
  public:
    // Appends the exits, then the enters, each in pair order, relative to the last Update.
    // `queries` holds the parts and the static triggers, `statics` the solid static colliders
    // (and the bodies, which have no record); `world` runs the contact tests.
    void Update(btCollisionWorld& world, btBroadphaseInterface& queries,
                btBroadphaseInterface& statics, const std::vector<BodyRecord*>& bodies,
                std::vector<TriggerChange>& changes);
    // Drops every pair of a record that is going away and appends its partners to `partners`,
    // and forgets what every part found (it may name the record).
    void Forget(ColliderRecord& record, std::vector<ColliderRecord*>& partners);
    std::size_t PairCount() const { return current_.size(); }

    // A collider with a box in either broadphase changes: it is placed or resized (called with
    // its box before and after), joins (its new box) or leaves (its last box). Until the next
    // Update, parts whose boxes meet one of these boxes are tested again; the others, when they
    // did not change themselves, keep what their last test found.
    // Inline: every moving collider calls it on every step, and the compiler would leave it
    // out of line in a caller that notes several boxes.
    [[gnu::always_inline]] void NoteChange(ColliderRecord& record, const btVector3& aabbMin,
                                           const btVector3& aabbMax) {
        record.changedSinceTest = true;
        if (changedBoxes_.size() == kMaxChangedBoxes) {
            tooManyChanges_ = true;
            return;
        }
        if (changedBoxes_.empty()) {
            allChanged_ = {aabbMin, aabbMax};
        } else {
            allChanged_.aabbMin.setMin(aabbMin);
            allChanged_.aabbMax.setMax(aabbMax);
        }
        changedBoxes_.push_back({aabbMin, aabbMax, &record});
        // A collider becomes a part, or stops being one, only through a change noted while it
        // is on its body (it leaves the world first, and joins again on the new one).
        if (record.body != nullptr || record.holdsPairs)
            notedParts_.push_back(&record);
    }

  private:
    // Looks at every part of the bodies in the world, and lets go of the parts it did not see.
    void VisitAll(btCollisionWorld& world, btBroadphaseInterface& queries,
                  btBroadphaseInterface& statics, const std::vector<BodyRecord*>& bodies);
    // Tests only the parts that VisitAll would test, when no part can have joined or left the
    // bodies in the world but through a noted change.
    void VisitChanged(btCollisionWorld& world, btBroadphaseInterface& queries,
                      btBroadphaseInterface& statics);
    void Visit(btCollisionWorld& world, btBroadphaseInterface& queries,
               btBroadphaseInterface& statics, ColliderRecord& part);
    void TestPart(btCollisionWorld& world, btBroadphaseInterface& queries,
                  btBroadphaseInterface& statics, ColliderRecord& part);
    // Drops what a part holds (its pairs go to lost_); the caller takes it out of holders_.
    void Release(ColliderRecord& holder);
    bool MayReuse(const ColliderRecord& part) const;
    bool NearChange(const btBroadphaseProxy& proxy) const;

    // Brings part.nearMemo up to date with the changes noted since it was made or kept, and
    // says whether it lists every collider whose box may meet the part's (else it is made).
    bool KeepNear(ColliderRecord& part) const;

    struct Box {
        btVector3 aabbMin;
        btVector3 aabbMax;
        ColliderRecord* record = nullptr;  // whose box
    };

    // Past this many changes in one step every part is tested: the check of each resting part
    // against every changed box would cost more than the lookups it saves.
    static constexpr std::size_t kMaxChangedBoxes = 64;
    std::vector<Box> changedBoxes_;
    // The colliders noted that are parts, or were when they held pairs: what VisitChanged
    // looks at besides the resting parts near a change. Kept while changedBoxes_ has room.
    std::vector<ColliderRecord*> notedParts_;
    Box allChanged_;  // the box round all of changedBoxes_, while there are any
    bool tooManyChanges_ = false;
    std::uint64_t epoch_ = 1;  // advances as colliders go away
    // What the last VisitAll saw: while both stay, VisitChanged finds what it would.
    std::uint64_t passEpoch_ = 0;
    std::vector<const BodyRecord*> bodiesSeen_;

    // Whether a part other than the one that let it go still finds this pair.
    static bool StillFound(const TriggerPair& pair);

    std::uint64_t visit_ = 0;               // counts the Updates
    std::vector<TriggerPair> current_;      // sorted
    std::vector<ColliderRecord*> holders_;  // the parts looked at in the last Update
    // Within an Update: pairs a tested part found anew, and pairs a part found no more.
    std::vector<TriggerPair> found_;
    std::vector<TriggerPair> lost_;
    std::vector<TriggerPair> next_;
    std::vector<ColliderRecord*> candidates_;
    std::vector<ColliderRecord*> tested_;    // scratch: the parts VisitChanged tests
    std::vector<ColliderRecord*> previous_;  // scratch: a tested part's earlier finds
};

}  // namespace platform::detail
