/*
 * Serves vertical rays from kept lists of tree leaves, so that rays close together share one walk.
 * For looks for a valid column that covers the ray and otherwise has Build refill one from both
 * trees. The other calls keep the lists honest as the broadphase changes: a moving leaf needs
 * Leaving with its old box before the change and Touch with its new one after. A NaN seen on the
 * way sets the shared off_ flag, after which For gives null and the caller walks the trees itself.
 */
#include "platform/physics/detail/RayColumns.h"

#include <cmath>

namespace platform::detail {

namespace {

// Whether the boxes may overlap: false only when some axis shows them apart, so a NaN counts as
// meeting.
bool MayMeet(const btDbvtVolume& a, const btDbvtVolume& b) {
    const btVector3& aMin = a.Mins();
    const btVector3& aMax = a.Maxs();
    const btVector3& bMin = b.Mins();
    const btVector3& bMax = b.Maxs();
    // Along the track first: most boxes that change are ahead of or behind the column.
    return !(aMax.z() < bMin.z() || aMin.z() > bMax.z() || aMax.x() < bMin.x() ||
             aMin.x() > bMax.x() || aMax.y() < bMin.y() || aMin.y() > bMax.y());
}

// Equal bounds count as held. A NaN on either side gives false, so the column is not reused.
bool Holds(const btDbvtVolume& outer, const btDbvtVolume& inner) {
    return outer.Mins().x() <= inner.Mins().x() && outer.Mins().y() <= inner.Mins().y() &&
           outer.Mins().z() <= inner.Mins().z() && inner.Maxs().x() <= outer.Maxs().x() &&
           inner.Maxs().y() <= outer.Maxs().y() && inner.Maxs().z() <= outer.Maxs().z();
}

bool AnyNaN(const btVector3& low, const btVector3& high) {
    return std::isnan(low.x()) || std::isnan(low.y()) || std::isnan(low.z()) ||
           std::isnan(high.x()) || std::isnan(high.y()) || std::isnan(high.z());
}

bool AnyNaN(const btDbvtVolume& box) {
    return AnyNaN(box.Mins(), box.Maxs());
}

// Whether a leaf is one a ray may report: bodies' own objects carry no record.
bool Reportable(const btDbvtNode& leaf) {
    const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf.data);
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object != nullptr && object->getUserPointer() != nullptr;
}

}  // namespace

// off_ is a reference to a flag held elsewhere, so another RayColumns bound to it stops at its
// next For as well. Nothing here clears it again.
void RayColumns::Poison() {
    off_ = true;
    for (Column& column : columns_)
        column.valid = false;
}

void RayColumns::Drop(const btDbvtVolume& box) {
    for (Column& column : columns_) {
        if (column.valid && MayMeet(column.region, box))
            column.valid = false;
    }
}

void RayColumns::Touch(const btDbvtVolume& box) {
    if (AnyNaN(box))
        Poison();
    else
        Drop(box);
}

void RayColumns::Touch(const btBroadphaseProxy* proxy) {
    if (proxy == nullptr)
        return;
    if (const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(proxy)->leaf)
        Touch(leaf->volume);
}

void RayColumns::Leaving(const btBroadphaseProxy* proxy) {
    if (proxy == nullptr)
        return;
    // The old box finds the columns that list this leaf. They hold plain node pointers, which must
    // not be followed once the node is gone.
    if (const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(proxy)->leaf)
        Drop(leaf->volume);
}

void RayColumns::Joined(const std::vector<btDbvtProxy*>& proxies) {
    if (proxies.empty())
        return;
    // No box test here: a rebuilt tree can change the order of leaves far from the new ones.
    for (Column& column : columns_)
        column.valid = false;
    for (const btDbvtProxy* proxy : proxies) {
        if (AnyNaN(proxy->m_aabbMin, proxy->m_aabbMax)) {
            Poison();
            return;
        }
    }
}

void RayColumns::NoteOtherBox(const btVector3& aabbMin, const btVector3& aabbMax) {
    if (AnyNaN(aabbMin, aabbMax))
        Poison();
}

void RayColumns::BeforePairSearch(const btDbvtBroadphase& broadphase) {
    for (Column& column : columns_) {
        // A column survives only with no leaf from the moving set (restingBegin is 0) and no
        // repair of the resting tree pending.
        if (column.valid && (column.restingBegin > 0 || broadphase.m_fixedleft != 0))
            column.valid = false;
    }
}

const RayColumns::Column* RayColumns::For(const btDbvtBroadphase& broadphase,
                                          const btDbvtVolume& reach, const btDbvtVolume& region) {
    if (off_)
        return nullptr;
    ++uses_;
    Column* oldest = &columns_[0];
    for (Column& column : columns_) {
        if (column.valid && Holds(column.region, reach)) {
            column.lastUse = uses_;
            return &column;
        }
        // An unusable column is taken before a valid one, then the least recently used: with both
        // valid and lastUse 7 and 4, the second is refilled.
        if (!column.valid || (oldest->valid && column.lastUse < oldest->lastUse))
            oldest = &column;
    }
    oldest->region = region;
    oldest->lastUse = uses_;
    // The new column is not checked against reach, so the caller's region must hold it.
    oldest->valid = Build(broadphase, *oldest);
    return oldest->valid ? oldest : nullptr;
}

bool RayColumns::Build(const btDbvtBroadphase& broadphase, Column& column) {
    column.leaves.clear();
    std::vector<const btDbvtNode*>& stack = stack_;
    for (int set = 0; set < 2; ++set) {
        // With three moving leaves kept, the resting ones start at index 3.
        if (set == 1)
            column.restingBegin = column.leaves.size();
        stack.clear();
        if (broadphase.m_sets[set].m_root != nullptr)
            stack.push_back(broadphase.m_sets[set].m_root);
        while (!stack.empty()) {
            const btDbvtNode* node = stack.back();
            stack.pop_back();
            // Skipping a node drops its whole subtree, which is right only while its box holds its
            // children's.
            if (!MayMeet(node->volume, column.region))
                continue;
            if (AnyNaN(node->volume)) {
                Poison();
                return false;
            }
            if (node->isinternal()) {
                // The second child is looked at first: it goes on the stack last.
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
            } else if (Reportable(*node)) {
                column.leaves.push_back(node);
            }
        }
    }
    return true;
}

}  // namespace platform::detail
