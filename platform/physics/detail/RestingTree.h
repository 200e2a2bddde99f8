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

// Batches below this size go in one by one, as the broadphase's createProxy puts them.
inline constexpr std::size_t kRestingBatchMinimum = 64;

// The proxy of an object that joins through AddRestingProxies: made over `slot` (a proxy
// there before, if any, is gone), not yet in the broadphase. Such a proxy leaves through
// RemoveRestingProxy, never the broadphase's destroyProxy (which would free it).
btDbvtProxy* MakeRestingProxy(btDbvtProxy& slot, const RestingEntry& entry);

// What btDbvtBroadphase::destroyProxy does, less freeing the proxy: out of its tree, its stage
// list and its pairs. Its slot may then take another.
void RemoveRestingProxy(btDbvtBroadphase& broadphase, btDbvtProxy* proxy, btDispatcher* dispatcher);

// Puts the proxies into the broadphase, giving them ids in their order (as createProxy would).
// The broadphase must look for pairs tree against tree (m_deferedcollide), since nothing is
// looked for here. A batch below kRestingBatchMinimum goes in one by one as createProxy puts
// it. A larger one goes straight into the tree of resting objects (where Bullet itself would
// move each proxy two steps later, inserting it a second time), and that tree is built top-down
// in one pass: a shallow tree whatever the order of the proxies, in O(n log n), instead of one
// insertion per leaf. A batch small next to the resting tree already there is inserted into it
// leaf by leaf instead of rebuilding it.
void AddRestingProxies(btDbvtBroadphase& broadphase, const std::vector<btDbvtProxy*>& proxies);

}  // namespace platform::detail
