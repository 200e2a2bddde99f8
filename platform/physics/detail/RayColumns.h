#pragma once

// What the ray casts keep of one broadphase between casts. Private to the physics module.

#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace platform::detail {

// The leaves of a broadphase's two trees whose boxes may meet a box round a vertical ray, in the
// order a walk of the trees visits them (its moving set first, each tree depth first with the
// second child of a node before the first). The rays that follow in the same column (the ground
// probe, frame after frame) test these leaves instead of walking the trees.
//
// Why the answer stays the same: a walk looks at a leaf exactly when the ray meets the leaf's box
// and the boxes of all the nodes above it, and since a node's box holds its children's (and the
// slab test, rounding included, passes every box holding one it passes), that is when the ray
// meets the leaf's box. A vertical ray meets no box that misses the box round its segment (given
// a margin far beyond the rounding of the slab test), so every leaf it meets is among those kept
// for a region holding that box. Only leaves a ray may report are kept (bodies' own are not).
// Inserting, moving or removing one leaf leaves the order of the others as it was (Bullet
// re-inserts a leaf as a whole, and its repairs swap nodes but keep the order below them), so a
// column stays right until a leaf whose box may meet its region changes, which the world reports
// (Touch, Leaving), or the step's pair search re-inserts leaves of the moving set. A NaN in a box
// breaks the argument (a node's box need not hold its children's then): once one is seen,
// columns are no longer used.
class RayColumns {
  public:
    // `off` is shared by the world's columns: a NaN in either broadphase switches both off.
    explicit RayColumns(bool& off) : off_(off) {}

    struct Column {
        btDbvtVolume region;
        std::vector<const btDbvtNode*> leaves;
        std::size_t restingBegin = 0;  // the first of the leaves in the resting set
        std::uint64_t lastUse = 0;
        bool valid = false;
    };

    // A leaf of the broadphase with this box just changed (inserted, moved, resized): the
    // columns whose region it may meet are dropped.
    void Touch(const btDbvtVolume& box);
    // The same for a proxy's leaf, when it has one.
    void Touch(const btBroadphaseProxy* proxy);
    // A proxy's leaf is about to be moved, resized or removed. Its box was looked at for NaNs
    // when it was set.
    void Leaving(const btBroadphaseProxy* proxy);
    // Proxies that joined the broadphase at once (AddRestingProxies may rebuild a whole tree).
    void Joined(const std::vector<btDbvtProxy*>& proxies);
    // A box that does not take part in ray casts (a body's) joined or moved; only a NaN in it
    // matters.
    void NoteOtherBox(const btVector3& aabbMin, const btVector3& aabbMax);
    // Before the broadphase's own pair search, which re-inserts leaves of its moving set and,
    // while it repairs its resting tree, of that one too.
    void BeforePairSearch(const btDbvtBroadphase& broadphase);

    // The column to test a vertical ray with: one kept whose region holds `reach` (the box round
    // the ray's segment, with its margin), or one made now for `region`. Null when the columns
    // cannot be used.
    const Column* For(const btDbvtBroadphase& broadphase, const btDbvtVolume& reach,
                      const btDbvtVolume& region);

  private:
    bool Build(const btDbvtBroadphase& broadphase, Column& column);
    void Poison();
    void Drop(const btDbvtVolume& box);

    static constexpr int kColumns = 2;  // the ground probe's and the ledge guard's
    Column columns_[kColumns];
    std::vector<const btDbvtNode*> stack_;  // scratch for Build
    std::uint64_t uses_ = 0;
    bool& off_;
};

}  // namespace platform::detail
