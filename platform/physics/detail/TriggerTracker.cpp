#include "platform/physics/detail/TriggerTracker.h"

#include <algorithm>

namespace platform::detail {

namespace {

struct CandidateCollector : btBroadphaseAabbCallback {
    std::vector<ColliderRecord*>* out = nullptr;
    btVector3 aabbMin;
    btVector3 aabbMax;

    bool process(const btBroadphaseProxy* proxy) override {
        // The broadphase tree holds enlarged boxes; keep what the exact boxes confirm.
        if (!TestAabbAgainstAabb2(aabbMin, aabbMax, proxy->m_aabbMin, proxy->m_aabbMax))
            return true;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (auto* record = static_cast<ColliderRecord*>(object->getUserPointer())) {
            out->push_back(record);
        }
        return true;
    }
};

struct TouchTest : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Contact tests also report near misses within Bullet's margins.
        if (point.getDistance() <= 0)
            touching = true;
        return 0;
    }
};

}  // namespace

void TriggerTracker::TestPart(btCollisionWorld& world, btBroadphaseInterface& queries,
                              btBroadphaseInterface& statics, ColliderRecord& part) {
    const btBroadphaseProxy* proxy = part.queryProxy;
    if (proxy == nullptr)
        return;
    candidates_.clear();
    CandidateCollector collector;
    collector.out = &candidates_;
    collector.aabbMin = proxy->m_aabbMin;
    collector.aabbMax = proxy->m_aabbMax;
    queries.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, collector);
    // Solid static colliders live in the simulation's broadphase only; a solid part meets them
    // by collision, a trigger part reports them.
    if (part.isTrigger)
        statics.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, collector);
    for (ColliderRecord* other : candidates_) {
        if (other == &part || other->body == part.body)
            continue;
        if (!part.isTrigger && !other->isTrigger)
            continue;  // solid against solid: a collision
        // Two bodies' parts find each other twice; the earlier-registered side tests.
        if (other->body != nullptr && other->sequence < part.sequence)
            continue;
        TouchTest test;
        world.contactPairTest(&part.bullet, &other->bullet, test);
        if (!test.touching)
            continue;
        TriggerPair pair =
            part.sequence < other->sequence ? TriggerPair{&part, other} : TriggerPair{other, &part};
        next_.push_back(pair);
    }
}

void TriggerTracker::Update(btCollisionWorld& world, btBroadphaseInterface& queries,
                            btBroadphaseInterface& statics,
                            const std::vector<std::unique_ptr<BodyRecord>>& bodies,
                            std::vector<TriggerChange>& changes) {
    next_.clear();
    for (const auto& body : bodies) {
        if (!body->inWorld)
            continue;
        for (ColliderRecord* part : body->parts) {
            if (part->inWorld)
                TestPart(world, queries, statics, *part);
        }
    }
    std::sort(next_.begin(), next_.end());
    next_.erase(std::unique(next_.begin(), next_.end()), next_.end());

    // Both lists are sorted: one merge finds what ended and what began.
    entered_.clear();
    auto a = current_.begin();
    auto b = next_.begin();
    while (a != current_.end() || b != next_.end()) {
        if (b == next_.end() || (a != current_.end() && *a < *b)) {
            changes.push_back({false, *a++});
        } else if (a == current_.end() || *b < *a) {
            entered_.push_back(*b++);
        } else {
            ++a;
            ++b;
        }
    }
    for (const TriggerPair& pair : entered_)
        changes.push_back({true, pair});
    current_.swap(next_);
}

void TriggerTracker::Forget(const ColliderRecord& record, std::vector<ColliderRecord*>& partners) {
    std::erase_if(current_, [&](const TriggerPair& pair) {
        if (pair.low == &record) {
            partners.push_back(pair.high);
            return true;
        }
        if (pair.high == &record) {
            partners.push_back(pair.low);
            return true;
        }
        return false;
    });
}

}  // namespace platform::detail
