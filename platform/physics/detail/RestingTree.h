#pragma once

// Puts many objects that never move into a Bullet tree broadphase at once. Private to the physics
// module.

#include <cstddef>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace platform::detail {

struct RestingEntry {
    btCollisionObject* object = nullptr;
    btVector3 aabbMin;
    btVector3 aabbMax;
    int group = 0;
    int mask = 0;
};

// Batches below this size go in one by one, the broadphase's own way.
inline constexpr std::size_t kRestingBatchMinimum = 64;

// Makes a proxy for each entry, in the entries' order (which sets the proxies' ids, as
// createProxy would), and returns them in that order. A batch of kRestingBatchMinimum or more
// goes straight into the tree of resting objects (where Bullet itself would move each proxy two
// steps later, inserting it a second time), and that tree is built top-down in one pass, halving
// the entries at the middle of their centres along the widest axis: a shallow tree whatever the
// order of the entries, in O(n log n), instead of one insertion per leaf. A batch small next to
// the resting tree already there is inserted into it leaf by leaf instead of rebuilding it.
std::vector<btBroadphaseProxy*> AddRestingProxies(btDbvtBroadphase& broadphase,
                                                  btDispatcher& dispatcher,
                                                  const std::vector<RestingEntry>& entries);

}  // namespace platform::detail
