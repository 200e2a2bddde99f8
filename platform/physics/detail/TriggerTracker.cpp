#include "platform/physics/detail/TriggerTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace platform::detail {

namespace {

// Bullet's TestAabbAgainstAabb2 (boxes with a NaN bound meet everything), leaving at the
// first axis that separates them.
inline bool Meets(const btVector3& aMin, const btVector3& aMax, const btVector3& bMin,
                  const btVector3& bMax) {
    return !(aMin.x() > bMax.x() || aMax.x() < bMin.x() || aMin.z() > bMax.z() ||
             aMax.z() < bMin.z() || aMin.y() > bMax.y() || aMax.y() < bMin.y());
}

struct NearCollector : btBroadphaseAabbCallback {
    std::vector<ColliderRecord::NearMemo::Entry>* out = nullptr;
    btVector3 aabbMin;
    btVector3 aabbMax;

    bool process(const btBroadphaseProxy* proxy) override {
        // The broadphase tree holds enlarged boxes; keep what the exact boxes confirm.
        if (!Meets(aabbMin, aabbMax, proxy->m_aabbMin, proxy->m_aabbMax))
            return true;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (auto* record = static_cast<ColliderRecord*>(object->getUserPointer())) {
            out->push_back({record, proxy});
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

// Whether the open segment a-b passes through the inside of the box of these half extents.
bool SegmentCrossesBox(const btVector3& a, const btVector3& b, const btVector3& half) {
    const btVector3 d = b - a;
    btScalar enter = 0;
    btScalar leave = 1;
    for (int axis = 0; axis < 3; ++axis) {
        if (d[axis] == 0) {
            if (!(std::fabs(a[axis]) < half[axis]))
                return false;
            continue;
        }
        btScalar t0 = (-half[axis] - a[axis]) / d[axis];
        btScalar t1 = (half[axis] - a[axis]) / d[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (!(enter < leave))
            return false;
    }
    return true;
}

// Whether a point of `inner`'s core (its centre; a capsule's whole axis) lies inside the core
// of `outer`'s shape (a box without its rounded rim, or the whole sphere or capsule): then the
// two overlap for certain, and the exact test, which works out how deep they overlap, can be
// skipped. That depth search is what costs when a body rests well inside a trigger (a wall's
// bricks in the wall's zone, the character in an enemy's zone).
bool CoreInsideCore(const ColliderRecord& inner, const ColliderRecord& outer) {
    const btTransform& outerPlacement = outer.bullet.getWorldTransform();
    const btTransform& innerPlacement = inner.bullet.getWorldTransform();
    const btVector3 centre = outerPlacement.invXform(innerPlacement.getOrigin());
    if (outer.fitted.kind != ColliderShapeKind::Box)
        return ContainsPoint(outer.fitted, centre);
    const btVector3& core = outer.shape->getImplicitShapeDimensions();
    if (std::fabs(centre.x()) < core.x() && std::fabs(centre.y()) < core.y() &&
        std::fabs(centre.z()) < core.z()) {
        return true;
    }
    if (inner.fitted.kind != ColliderShapeKind::Capsule || !(inner.fitted.halfHeight > 0))
        return false;
    const btVector3 up(0, inner.fitted.halfHeight, 0);  // capsules stand along their y axis
    return SegmentCrossesBox(outerPlacement.invXform(innerPlacement(up)),
                             outerPlacement.invXform(innerPlacement(-up)), core);
}

// Distance from a point to the box of these half extents round the origin (0 inside).
btScalar DistanceToBox(const btVector3& p, const btVector3& half) {
    const btVector3 outside(std::max(std::fabs(p.x()) - half.x(), btScalar(0)),
                            std::max(std::fabs(p.y()) - half.y(), btScalar(0)),
                            std::max(std::fabs(p.z()) - half.z(), btScalar(0)));
    return outside.length();
}

enum class Sure : std::uint8_t { Touching, Apart, Unsure };

// Bullet's answer for a sphere or capsule and a box, where it is certain without Bullet: the
// shapes are the round one's axis and the box's core, each grown by its margin (a capsule's
// whole radius; a box's small rounded rim), so they touch when the axis comes within the two
// margins of the core. The distance is found along the axis (it is convex there); within
// kUnsure of a limit Bullet's own test decides, so its answer at an edge stays its own. Its
// test costs several times this one.
Sure RoundAgainstBox(const ColliderRecord& round, const ColliderRecord& box) {
    constexpr btScalar kUnsure = 0.01f;  // world units
    const btTransform& boxPlacement = box.bullet.getWorldTransform();
    const btTransform& roundPlacement = round.bullet.getWorldTransform();
    const btScalar halfHeight =
        round.fitted.kind == ColliderShapeKind::Capsule ? round.fitted.halfHeight : btScalar(0);
    const btVector3 up(0, halfHeight, 0);  // capsules stand along their y axis
    const btVector3 a = boxPlacement.invXform(roundPlacement(up));
    const btVector3 b = boxPlacement.invXform(roundPlacement(-up));
    const btVector3& core = box.shape->getImplicitShapeDimensions();
    const btScalar reach = round.fitted.radius + box.shape->getMargin();
    auto distanceAt = [&](btScalar t) { return DistanceToBox(a.lerp(b, t), core); };
    // (A NaN anywhere, say from a NaN placement, leaves the answer to the search and Bullet.)
    if (halfHeight > 0 && std::isfinite(a.x() + a.y() + a.z() + b.x() + b.y() + b.z() + core.x() +
                                        core.y() + core.z() + reach)) {
        // Bounds that settle most cases without the search below: no point of the axis is
        // nearer the core than the box round the axis is, and the nearest is no farther than
        // the point of the axis nearest the box's centre, or an end. Within `slack` of a limit
        // (more than the search's own error) the search decides, so the answer is the one it
        // would give.
        const btScalar slack = 1e-3f + 2e-5f * a.distance(b);
        btVector3 lowest = a;
        lowest.setMin(b);
        btVector3 highest = a;
        highest.setMax(b);
        const btVector3 gap(
            std::max({btScalar(0), lowest.x() - core.x(), -core.x() - highest.x()}),
            std::max({btScalar(0), lowest.y() - core.y(), -core.y() - highest.y()}),
            std::max({btScalar(0), lowest.z() - core.z(), -core.z() - highest.z()}));
        const btScalar atLeast = gap.length();
        if (atLeast > reach + kUnsure + slack)
            return Sure::Apart;
        if (atLeast > kUnsure + slack) {
            const btVector3 along = b - a;
            const btScalar length2 = along.length2();
            const btScalar t =
                length2 > 0 ? std::clamp(-a.dot(along) / length2, btScalar(0), btScalar(1)) : 0;
            const btScalar atMost = std::min({distanceAt(0), distanceAt(1), distanceAt(t)});
            if (atMost < reach - kUnsure - slack)
                return Sure::Touching;
        }
    }
    btScalar low = 0;
    btScalar high = 1;
    if (halfHeight > 0) {
        // The error after these steps is (2/3)^28 of the axis' length, far below kUnsure.
        for (int i = 0; i < 28; ++i) {
            const btScalar third = (high - low) / 3;
            if (distanceAt(low + third) < distanceAt(high - third)) {
                high = high - third;
            } else {
                low = low + third;
            }
        }
    }
    const btScalar distance = distanceAt((low + high) / 2);
    if (distance > reach + kUnsure)
        return Sure::Apart;
    // Touching through the margins only: where the axis reaches into the core, Bullet's test
    // searches for the depth, and its answer there is left to it.
    if (distance > kUnsure && distance < reach - kUnsure)
        return Sure::Touching;
    return Sure::Unsure;
}

// Bullet's answer for two boxes, where it is certain without Bullet: apart when a face of one
// has the whole of the other more than kUnsure beyond it; touching when the boxes' cores (each
// box less its margin) overlap by more than kUnsure along every axis that could separate them
// (the faces of both and the cross products of their edges). Either of Bullet's box tests (the
// sharp box, or its core grown by the rounded margin, between the two) agrees there. Boxes
// near a touch, or apart across edges only, are left to Bullet's test, which works out the
// contact points and costs many times this.
Sure BoxAgainstBox(const ColliderRecord& a, const ColliderRecord& b) {
    constexpr btScalar kUnsure = 0.01f;  // world units
    const btTransform& placementA = a.bullet.getWorldTransform();
    const btTransform& placementB = b.bullet.getWorldTransform();
    // B's axes and centre in A's frame.
    const btMatrix3x3 turn = placementA.getBasis().transposeTimes(placementB.getBasis());
    const btVector3 centre = placementA.invXform(placementB.getOrigin());
    btMatrix3x3 spread;  // |turn|
    for (int i = 0; i < 3; ++i)
        spread[i] = turn[i].absolute();
    const btVector3& halfA = a.fitted.halfExtents;
    const btVector3& halfB = b.fitted.halfExtents;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(centre[i]) > halfA[i] + spread[i].dot(halfB) + kUnsure)
            return Sure::Apart;
        const btVector3 column(spread[0][i], spread[1][i], spread[2][i]);
        const btScalar along =
            centre.x() * turn[0][i] + centre.y() * turn[1][i] + centre.z() * turn[2][i];
        if (std::fabs(along) > halfB[i] + column.dot(halfA) + kUnsure)
            return Sure::Apart;
    }
    const btScalar marginA = a.shape->getMargin();
    const btScalar marginB = b.shape->getMargin();
    const btVector3 coreA = halfA - btVector3(marginA, marginA, marginA);
    const btVector3 coreB = halfB - btVector3(marginB, marginB, marginB);
    for (int i = 0; i < 3; ++i) {
        if (!(halfA[i] > marginA && halfB[i] > marginB))
            return Sure::Unsure;
        if (!(std::fabs(centre[i]) < coreA[i] + spread[i].dot(coreB) - kUnsure))
            return Sure::Unsure;
        const btVector3 column(spread[0][i], spread[1][i], spread[2][i]);
        const btScalar along =
            centre.x() * turn[0][i] + centre.y() * turn[1][i] + centre.z() * turn[2][i];
        if (!(std::fabs(along) < coreB[i] + column.dot(coreA) - kUnsure))
            return Sure::Unsure;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // The axis A_i x B_j, of length sin(angle); parallel edges add nothing to the faces.
            const btScalar length = btSqrt(std::max(btScalar(0), 1 - turn[i][j] * turn[i][j]));
            if (length < btScalar(1e-3))
                continue;
            const btScalar reachA = coreA[i1] * spread[i2][j] + coreA[i2] * spread[i1][j];
            const btScalar reachB = coreB[j1] * spread[i][j2] + coreB[j2] * spread[i][j1];
            const btScalar apart = std::fabs(centre[i2] * turn[i1][j] - centre[i1] * turn[i2][j]);
            if (!(apart < reachA + reachB - kUnsure * length))
                return Sure::Unsure;
        }
    }
    return Sure::Touching;
}

bool IsRound(const ColliderRecord& record) {
    return record.fitted.kind == ColliderShapeKind::Sphere ||
           record.fitted.kind == ColliderShapeKind::Capsule;
}

// Bullet's contact test, or its answer of the last step when neither side moved or changed.
bool ExactTouch(btCollisionWorld& world, ColliderRecord& part, ColliderRecord& other) {
    ColliderRecord::TouchMemo& memo = part.touchMemo;
    const btTransform& placement = part.bullet.getWorldTransform();
    const btTransform& otherPlacement = other.bullet.getWorldTransform();
    if (memo.otherSequence == other.sequence && memo.placement == placement &&
        memo.otherPlacement == otherPlacement && memo.shape == part.fitted &&
        memo.otherShape == other.fitted) {
        return memo.touching;
    }
    Sure sure = Sure::Unsure;
    if (IsRound(part) && other.fitted.kind == ColliderShapeKind::Box) {
        sure = RoundAgainstBox(part, other);
    } else if (IsRound(other) && part.fitted.kind == ColliderShapeKind::Box) {
        sure = RoundAgainstBox(other, part);
    } else if (part.fitted.kind == ColliderShapeKind::Box &&
               other.fitted.kind == ColliderShapeKind::Box) {
        sure = BoxAgainstBox(part, other);
    }
    bool touching = sure == Sure::Touching;
    if (sure == Sure::Unsure) {
        TouchTest test;
        world.contactPairTest(&part.bullet, &other.bullet, test);
        touching = test.touching;
    }
    memo = {other.sequence, placement, otherPlacement, part.fitted, other.fitted, touching};
    return touching;
}

}  // namespace

bool TriggerTracker::NearChange(const btBroadphaseProxy& proxy) const {
    // A candidate is a collider whose box meets the part's: one that changed matters only when
    // its box before or after the change meets it.
    if (changedBoxes_.empty() ||
        !Meets(proxy.m_aabbMin, proxy.m_aabbMax, allChanged_.aabbMin, allChanged_.aabbMax)) {
        return false;  // far from everything that changed
    }
    for (const Box& box : changedBoxes_) {
        if (Meets(proxy.m_aabbMin, proxy.m_aabbMax, box.aabbMin, box.aabbMax))
            return true;
    }
    return false;
}

bool TriggerTracker::KeepNear(ColliderRecord& part) const {
    ColliderRecord::NearMemo& memo = *part.nearMemo;
    // Made or kept at the Update before this one, with no collider gone since (every record
    // noted since is alive), for the same body and the same broadphases.
    if (memo.visit + 1 != visit_ || memo.epoch != epoch_ || memo.body != part.body ||
        memo.trigger != part.isTrigger || tooManyChanges_) {
        return false;
    }
    const btBroadphaseProxy& proxy = *part.queryProxy;
    if (!(proxy.m_aabbMin.x() >= memo.reachMin.x() && proxy.m_aabbMin.y() >= memo.reachMin.y() &&
          proxy.m_aabbMin.z() >= memo.reachMin.z() && proxy.m_aabbMax.x() <= memo.reachMax.x() &&
          proxy.m_aabbMax.y() <= memo.reachMax.y() && proxy.m_aabbMax.z() <= memo.reachMax.z())) {
        return false;  // the part left the grown box
    }
    // A collider listed has kept its box since: any change to it was noted with that box. So
    // only those noted within the grown box (before or after) can be missing, stale or gone;
    // each is listed again as it stands, the lookup would find it so.
    for (const Box& box : changedBoxes_) {
        if (box.record == &part || !Meets(memo.reachMin, memo.reachMax, box.aabbMin, box.aabbMax)) {
            continue;
        }
        ColliderRecord& other = *box.record;
        std::erase_if(memo.near, [&](const ColliderRecord::NearMemo::Entry& entry) {
            return entry.record == &other;
        });
        if (!other.inWorld || other.body == part.body)
            continue;
        const btBroadphaseProxy* handle = other.queryProxy;
        if (handle == nullptr && part.isTrigger)
            handle = other.bullet.getBroadphaseHandle();
        if (handle != nullptr &&
            Meets(memo.reachMin, memo.reachMax, handle->m_aabbMin, handle->m_aabbMax)) {
            memo.near.push_back({&other, handle});
        }
    }
    return true;
}

bool TriggerTracker::MayReuse(const ColliderRecord& part) const {
    if (part.changedSinceTest || part.lastFoundEpoch != epoch_ || tooManyChanges_)
        return false;
    return !NearChange(*part.queryProxy);
}

void TriggerTracker::Visit(btCollisionWorld& world, btBroadphaseInterface& queries,
                           btBroadphaseInterface& statics, ColliderRecord& part) {
    if (part.queryProxy == nullptr)
        return;
    part.visitedAt = visit_;
    if (!part.holdsPairs) {
        part.holdsPairs = true;
        part.lastFound.clear();
        holders_.push_back(&part);
    }
    if (!MayReuse(part))
        TestPart(world, queries, statics, part);
    // else it finds what it found: its pairs stay
}

void TriggerTracker::TestPart(btCollisionWorld& world, btBroadphaseInterface& queries,
                              btBroadphaseInterface& statics, ColliderRecord& part) {
    const btBroadphaseProxy* proxy = part.queryProxy;
    previous_.swap(part.lastFound);
    part.lastFound.clear();
    part.lastFoundEpoch = epoch_;
    part.changedSinceTest = false;
    candidates_.clear();
    if (!part.nearMemo)
        part.nearMemo = std::make_unique<ColliderRecord::NearMemo>();
    ColliderRecord::NearMemo& memo = *part.nearMemo;
    if (!KeepNear(part)) {
        constexpr btScalar kReach = 0.5f;  // world units: a few steps of a runner's motion
        memo.reachMin = proxy->m_aabbMin - btVector3(kReach, kReach, kReach);
        memo.reachMax = proxy->m_aabbMax + btVector3(kReach, kReach, kReach);
        memo.near.clear();
        NearCollector collector;
        collector.out = &memo.near;
        collector.aabbMin = memo.reachMin;
        collector.aabbMax = memo.reachMax;
        queries.aabbTest(memo.reachMin, memo.reachMax, collector);
        // Solid static colliders live in the simulation's broadphase only; a solid part meets
        // them by collision, a trigger part reports them.
        if (part.isTrigger)
            statics.aabbTest(memo.reachMin, memo.reachMax, collector);
        // The part's own body never counts, and a change to it never spoils the list.
        std::erase_if(memo.near, [&](const ColliderRecord::NearMemo::Entry& entry) {
            return entry.record == &part || entry.record->body == part.body;
        });
        memo.body = part.body;
        memo.epoch = epoch_;
        memo.trigger = part.isTrigger;
    }
    memo.visit = visit_;
    for (const ColliderRecord::NearMemo::Entry& entry : memo.near) {
        if (Meets(proxy->m_aabbMin, proxy->m_aabbMax, entry.proxy->m_aabbMin,
                  entry.proxy->m_aabbMax)) {
            candidates_.push_back(entry.record);
        }
    }
    for (ColliderRecord* other : candidates_) {
        if (other == &part || other->body == part.body)
            continue;
        if (!part.isTrigger && !other->isTrigger)
            continue;  // solid against solid: a collision
        // Two bodies' parts find each other twice; the earlier-registered side tests.
        if (other->body != nullptr && other->sequence < part.sequence)
            continue;
        if (!CoreInsideCore(part, *other) && !CoreInsideCore(*other, part) &&
            !ExactTouch(world, part, *other)) {
            continue;
        }
        part.lastFound.push_back(other);
    }
    auto has = [](const std::vector<ColliderRecord*>& list, const ColliderRecord* record) {
        return std::find(list.begin(), list.end(), record) != list.end();
    };
    for (ColliderRecord* other : previous_) {
        if (!has(part.lastFound, other))
            lost_.push_back(TriggerPair::Of(part, *other));
    }
    for (ColliderRecord* other : part.lastFound) {
        if (!has(previous_, other))
            found_.push_back(TriggerPair::Of(part, *other));
    }
}

bool TriggerTracker::StillFound(const TriggerPair& pair) {
    auto finds = [](const ColliderRecord& part, const ColliderRecord* other) {
        return part.holdsPairs && std::find(part.lastFound.begin(), part.lastFound.end(), other) !=
                                      part.lastFound.end();
    };
    return finds(*pair.low, pair.high) || finds(*pair.high, pair.low);
}

void TriggerTracker::Release(ColliderRecord& holder) {
    for (ColliderRecord* other : holder.lastFound)
        lost_.push_back(TriggerPair::Of(holder, *other));
    holder.lastFound.clear();
    holder.lastFoundEpoch = 0;
    holder.holdsPairs = false;
}

void TriggerTracker::Update(btCollisionWorld& world, btBroadphaseInterface& queries,
                            btBroadphaseInterface& statics, const std::vector<BodyRecord*>& bodies,
                            std::vector<TriggerChange>& changes) {
    ++visit_;
    found_.clear();
    lost_.clear();
    if (tooManyChanges_ || passEpoch_ != epoch_ ||
        !std::equal(bodies.begin(), bodies.end(), bodiesSeen_.begin(), bodiesSeen_.end())) {
        VisitAll(world, queries, statics, bodies);
    } else {
        VisitChanged(world, queries, statics);
    }
    changedBoxes_.clear();
    notedParts_.clear();
    tooManyChanges_ = false;
    if (found_.empty() && lost_.empty())
        return;

    // The exits, then the enters, each in pair order. A pair one part let go and another (or the
    // same) found is no change; nor is one found that was held already.
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    std::sort(lost_.begin(), lost_.end());
    lost_.erase(std::unique(lost_.begin(), lost_.end()), lost_.end());
    const std::size_t firstExit = changes.size();
    for (const TriggerPair& pair : lost_) {
        if (std::binary_search(found_.begin(), found_.end(), pair) ||
            !std::binary_search(current_.begin(), current_.end(), pair) || StillFound(pair)) {
            continue;
        }
        changes.push_back({false, pair});
    }
    const std::size_t firstEnter = changes.size();
    for (const TriggerPair& pair : found_) {
        if (!std::binary_search(current_.begin(), current_.end(), pair))
            changes.push_back({true, pair});
    }
    // current_ less the exits, with the enters: both runs are sorted.
    next_.clear();
    auto exit = changes.begin() + static_cast<std::ptrdiff_t>(firstExit);
    const auto exitsEnd = changes.begin() + static_cast<std::ptrdiff_t>(firstEnter);
    auto enter = exitsEnd;
    for (const TriggerPair& pair : current_) {
        if (exit != exitsEnd && exit->pair == pair) {
            ++exit;
            continue;
        }
        for (; enter != changes.end() && enter->pair < pair; ++enter)
            next_.push_back(enter->pair);
        next_.push_back(pair);
    }
    for (; enter != changes.end(); ++enter)
        next_.push_back(enter->pair);
    current_.swap(next_);
}

void TriggerTracker::VisitAll(btCollisionWorld& world, btBroadphaseInterface& queries,
                              btBroadphaseInterface& statics,
                              const std::vector<BodyRecord*>& bodies) {
    for (const auto& body : bodies) {
        if (!body->inWorld)
            continue;
        for (ColliderRecord* part : body->parts) {
            if (part->inWorld)
                Visit(world, queries, statics, *part);
        }
    }
    // A part not looked at this time (switched off, out of the world, no longer on a body)
    // finds nothing.
    for (std::size_t i = 0; i < holders_.size();) {
        ColliderRecord& holder = *holders_[i];
        if (holder.visitedAt == visit_) {
            ++i;
            continue;
        }
        Release(holder);
        holders_[i] = holders_.back();
        holders_.pop_back();
    }
    passEpoch_ = epoch_;
    bodiesSeen_.assign(bodies.begin(), bodies.end());
}

void TriggerTracker::VisitChanged(btCollisionWorld& world, btBroadphaseInterface& queries,
                                  btBroadphaseInterface& statics) {
    // Since the last Update no collider went away and no body joined or left the world, so
    // the parts that pass over every part would test are those noted as changed that are
    // still parts in the world, and the resting ones near a change. Every part of a body in
    // the world holds pairs (it was looked at by then, or it changed since), and one that
    // rests (nothing noted since its test) still has its proxy.
    tested_.clear();
    if (!changedBoxes_.empty()) {
        const btVector3 allMin = allChanged_.aabbMin;
        const btVector3 allMax = allChanged_.aabbMax;
        for (ColliderRecord* holder : holders_) {
            if (holder->changedSinceTest)
                continue;
            const btBroadphaseProxy& proxy = *holder->queryProxy;
            if (Meets(proxy.m_aabbMin, proxy.m_aabbMax, allMin, allMax) && NearChange(proxy))
                tested_.push_back(holder);
        }
    }
    for (ColliderRecord* noted : notedParts_) {
        ColliderRecord& record = *noted;
        if (record.inWorld && record.queryProxy != nullptr && record.body != nullptr &&
            record.body->inWorld) {
            tested_.push_back(&record);
        } else if (record.holdsPairs) {
            Release(record);  // switched off, out of the world, no longer on a body
            std::erase(holders_, &record);
        }
    }
    if (tested_.size() > 1) {
        // In the order of that pass: by body, then by part.
        std::sort(tested_.begin(), tested_.end(),
                  [](const ColliderRecord* a, const ColliderRecord* b) {
                      return a->body->index != b->body->index ? a->body->index < b->body->index
                                                              : a->sequence < b->sequence;
                  });
        tested_.erase(std::unique(tested_.begin(), tested_.end()), tested_.end());
    }
    for (ColliderRecord* part : tested_) {
        part->visitedAt = visit_;
        if (!part->holdsPairs) {
            part->holdsPairs = true;
            part->lastFound.clear();
            holders_.push_back(part);
        }
        TestPart(world, queries, statics, *part);
    }
}

void TriggerTracker::Forget(ColliderRecord& record, std::vector<ColliderRecord*>& partners) {
    ++epoch_;
    std::erase(notedParts_, &record);  // the next Update visits every part
    std::erase_if(current_, [&](const TriggerPair& pair) {
        ColliderRecord* other = nullptr;
        if (pair.low == &record) {
            other = pair.high;
        } else if (pair.high == &record) {
            other = pair.low;
        } else {
            return false;
        }
        partners.push_back(other);
        std::erase(other->lastFound, &record);  // what the other side found names it no more
        return true;
    });
    if (record.holdsPairs) {
        std::erase(holders_, &record);
        record.holdsPairs = false;
    }
    record.lastFound.clear();
}

}  // namespace platform::detail
