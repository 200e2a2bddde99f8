#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/detail/Records.h"

namespace platform::detail {

// Two colliders that touch, at least one a trigger; `low` was registered before `high`.
struct TriggerPair {
    ColliderRecord* low = nullptr;
    ColliderRecord* high = nullptr;
    bool operator<(const TriggerPair& o) const {
        return low->sequence != o.low->sequence ? low->sequence < o.low->sequence
                                                : high->sequence < o.high->sequence;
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
class TriggerTracker {
  public:
    // Appends the exits, then the enters, each in pair order, relative to the last Update.
    // `queries` holds the parts and the static triggers, `statics` the solid static colliders
    // (and the bodies, which have no record); `world` runs the contact tests.
    void Update(btCollisionWorld& world, btBroadphaseInterface& queries,
                btBroadphaseInterface& statics,
                const std::vector<std::unique_ptr<BodyRecord>>& bodies,
                std::vector<TriggerChange>& changes);
    // Drops every pair of a record that is going away and appends its partners to `partners`.
    void Forget(const ColliderRecord& record, std::vector<ColliderRecord*>& partners);
    std::size_t PairCount() const { return current_.size(); }

  private:
    void TestPart(btCollisionWorld& world, btBroadphaseInterface& queries,
                  btBroadphaseInterface& statics, ColliderRecord& part);

    std::vector<TriggerPair> current_;  // sorted
    std::vector<TriggerPair> next_;
    std::vector<TriggerPair> entered_;
    std::vector<ColliderRecord*> candidates_;
};

}  // namespace platform::detail
