#include "platform/physics/detail/RestingTree.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace platform::detail {

namespace {

// Nodes and proxies are allocated as Bullet allocates its own, so that its remove, destroyProxy
// and clear free them.
btDbvtNode* NewNode(btDbvtNode* parent) {
    auto* node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
    node->parent = parent;
    node->childs[0] = nullptr;
    node->childs[1] = nullptr;
    return node;
}

struct Leaf {
    btDbvtProxy* proxy;
    btDbvtVolume volume;
};

btScalar Centre(const Leaf& leaf, int axis) {
    return leaf.volume.Mins()[axis] + leaf.volume.Maxs()[axis];  // twice the centre
}

// Builds the tree over leaves[begin, end) below `parent` and returns its root. Each node splits
// its leaves at the middle of their centres along the widest axis; a split that leaves less than
// a quarter on one side (leaves bunched at one end) takes the median instead, which keeps the
// depth within log(n) / log(4/3). Nodes are made in the order of the walk, so that neighbours in
// the tree are neighbours in memory, and a node's box comes from the leaves' array rather than
// from its children.
btDbvtNode* Build(std::vector<Leaf>& leaves, std::size_t begin, std::size_t end,
                  btDbvtNode* parent) {
    if (end - begin == 1) {
        btDbvtNode* node = NewNode(parent);
        node->volume = leaves[begin].volume;
        node->data = leaves[begin].proxy;
        node->childs[1] = nullptr;
        leaves[begin].proxy->leaf = node;
        return node;
    }
    btDbvtNode* node = NewNode(parent);
    btDbvtVolume bounds = leaves[begin].volume;
    btVector3 low = bounds.Mins() + bounds.Maxs();
    btVector3 high = low;
    for (std::size_t i = begin + 1; i < end; ++i) {
        const btDbvtVolume& volume = leaves[i].volume;
        Merge(bounds, volume, bounds);
        const btVector3 centre = volume.Mins() + volume.Maxs();
        low.setMin(centre);
        high.setMax(centre);
    }
    node->volume = bounds;
    const int axis = (high - low).maxAxis();
    const btScalar cut = (low[axis] + high[axis]) / 2;
    const auto first = leaves.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = leaves.begin() + static_cast<std::ptrdiff_t>(end);
    const auto split = std::partition(
        first, last, [axis, cut](const Leaf& leaf) { return Centre(leaf, axis) < cut; });
    std::size_t middle = begin + static_cast<std::size_t>(split - first);
    const std::size_t quarter = std::max<std::size_t>((end - begin) / 4, 1);
    if (middle - begin < quarter || end - middle < quarter) {
        middle = begin + (end - begin) / 2;
        std::nth_element(
            first, leaves.begin() + static_cast<std::ptrdiff_t>(middle), last,
            [axis](const Leaf& a, const Leaf& b) { return Centre(a, axis) < Centre(b, axis); });
    }
    node->childs[0] = Build(leaves, begin, middle, node);
    node->childs[1] = Build(leaves, middle, end, node);
    return node;
}

// Collects the leaves below `node`, freeing all its nodes: the build makes new ones.
void TakeLeaves(btDbvtNode* node, std::vector<Leaf>& leaves) {
    if (node->isleaf()) {
        leaves.push_back({static_cast<btDbvtProxy*>(node->data), node->volume});
    } else {
        TakeLeaves(node->childs[0], leaves);
        TakeLeaves(node->childs[1], leaves);
    }
    node->~btDbvtNode();
    btAlignedFree(node);
}

// The broadphase's stage lists: a proxy joins at the front.
void Append(btDbvtProxy* proxy, btDbvtProxy*& list) {
    proxy->links[0] = nullptr;
    proxy->links[1] = list;
    if (list != nullptr)
        list->links[0] = proxy;
    list = proxy;
}

}  // namespace

btDbvtProxy* MakeRestingProxy(const RestingEntry& entry) {
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
        btDbvtProxy(entry.aabbMin, entry.aabbMax, entry.object, entry.group, entry.mask);
    proxy->leaf = nullptr;
    proxy->stage = btDbvtBroadphase::STAGECOUNT;
    return proxy;
}

void AddRestingProxies(btDbvtBroadphase& broadphase, const std::vector<btDbvtProxy*>& proxies) {
    assert(broadphase.m_deferedcollide);
    if (proxies.size() < kRestingBatchMinimum) {
        // What createProxy does with a proxy it made.
        for (btDbvtProxy* proxy : proxies) {
            proxy->stage = broadphase.m_stageCurrent;
            proxy->m_uniqueId = ++broadphase.m_gid;
            proxy->leaf = broadphase.m_sets[0].insert(
                btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax), proxy);
            Append(proxy, broadphase.m_stageRoots[broadphase.m_stageCurrent]);
        }
        return;
    }
    btDbvt& resting = broadphase.m_sets[1];
    // A batch small next to the tree there joins it leaf by leaf: cheaper than a rebuild.
    const bool rebuild = proxies.size() * 4 >= static_cast<std::size_t>(resting.m_leaves);
    std::vector<Leaf> leaves;
    if (rebuild) {
        leaves.reserve(static_cast<std::size_t>(resting.m_leaves) + proxies.size());
        if (resting.m_root != nullptr)
            TakeLeaves(resting.m_root, leaves);
        resting.m_root = nullptr;
    }
    for (btDbvtProxy* proxy : proxies) {
        // In the resting set and its list, as a proxy that stayed put for the broadphase's
        // stages would be.
        proxy->stage = btDbvtBroadphase::STAGECOUNT;
        proxy->m_uniqueId = ++broadphase.m_gid;
        Append(proxy, broadphase.m_stageRoots[btDbvtBroadphase::STAGECOUNT]);
        const btDbvtVolume volume = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
        if (rebuild) {
            leaves.push_back({proxy, volume});
        } else {
            proxy->leaf = resting.insert(volume, proxy);
        }
    }
    if (rebuild) {
        resting.m_root = Build(leaves, 0, leaves.size(), nullptr);
        resting.m_leaves = static_cast<int>(leaves.size());
    }
}

}  // namespace platform::detail
