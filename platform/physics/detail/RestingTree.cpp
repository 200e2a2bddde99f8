#include "platform/physics/detail/RestingTree.h"

#include <algorithm>
#include <new>

namespace platform::detail {

namespace {

// Nodes are allocated as btDbvt allocates its own, so that its remove and clear free them.
btDbvtNode* NewNode(btDbvtNode* parent) {
    auto* node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
    node->parent = parent;
    node->childs[0] = nullptr;
    node->childs[1] = nullptr;
    return node;
}

struct Leaf {
    btDbvtNode* node;
    btVector3 center;
};

// Builds the tree over leaves[begin, end) below `parent` and returns its root.
btDbvtNode* Build(std::vector<Leaf>& leaves, std::size_t begin, std::size_t end,
                  btDbvtNode* parent) {
    if (end - begin == 1) {
        leaves[begin].node->parent = parent;
        return leaves[begin].node;
    }
    btVector3 low = leaves[begin].center;
    btVector3 high = low;
    for (std::size_t i = begin + 1; i < end; ++i) {
        low.setMin(leaves[i].center);
        high.setMax(leaves[i].center);
    }
    const int axis = (high - low).maxAxis();
    const std::size_t middle = begin + (end - begin) / 2;
    std::nth_element(
        leaves.begin() + static_cast<std::ptrdiff_t>(begin),
        leaves.begin() + static_cast<std::ptrdiff_t>(middle),
        leaves.begin() + static_cast<std::ptrdiff_t>(end),
        [axis](const Leaf& a, const Leaf& b) { return a.center[axis] < b.center[axis]; });
    btDbvtNode* node = NewNode(parent);
    node->childs[0] = Build(leaves, begin, middle, node);
    node->childs[1] = Build(leaves, middle, end, node);
    Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
    return node;
}

// Collects the leaves below `node` and frees its inner nodes.
void TakeLeaves(btDbvtNode* node, std::vector<Leaf>& leaves) {
    if (node->isleaf()) {
        leaves.push_back({node, node->volume.Center()});
        return;
    }
    TakeLeaves(node->childs[0], leaves);
    TakeLeaves(node->childs[1], leaves);
    node->~btDbvtNode();
    btAlignedFree(node);
}

void Append(btDbvtProxy* proxy, btDbvtProxy*& list) {
    proxy->links[0] = nullptr;
    proxy->links[1] = list;
    if (list != nullptr)
        list->links[0] = proxy;
    list = proxy;
}

}  // namespace

std::vector<btBroadphaseProxy*> AddRestingProxies(btDbvtBroadphase& broadphase,
                                                  btDispatcher& dispatcher,
                                                  const std::vector<RestingEntry>& entries) {
    std::vector<btBroadphaseProxy*> proxies;
    proxies.reserve(entries.size());
    if (entries.size() < kRestingBatchMinimum) {
        for (const RestingEntry& entry : entries) {
            proxies.push_back(broadphase.createProxy(
                entry.aabbMin, entry.aabbMax, entry.object->getCollisionShape()->getShapeType(),
                entry.object, entry.group, entry.mask, &dispatcher));
        }
        return proxies;
    }
    btDbvt& resting = broadphase.m_sets[1];
    // A batch small next to the tree there joins it leaf by leaf: cheaper than a rebuild.
    const bool rebuild = entries.size() * 4 >= static_cast<std::size_t>(resting.m_leaves);
    std::vector<Leaf> leaves;
    if (rebuild) {
        leaves.reserve(static_cast<std::size_t>(resting.m_leaves) + entries.size());
        if (resting.m_root != nullptr)
            TakeLeaves(resting.m_root, leaves);
        resting.m_root = nullptr;
    }
    for (const RestingEntry& entry : entries) {
        // What createProxy does, but into the resting set and its list, as a proxy that stayed
        // put for the broadphase's stages would be.
        auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
            btDbvtProxy(entry.aabbMin, entry.aabbMax, entry.object, entry.group, entry.mask);
        proxy->stage = btDbvtBroadphase::STAGECOUNT;
        proxy->m_uniqueId = ++broadphase.m_gid;
        Append(proxy, broadphase.m_stageRoots[btDbvtBroadphase::STAGECOUNT]);
        const btDbvtVolume volume = btDbvtVolume::FromMM(entry.aabbMin, entry.aabbMax);
        if (rebuild) {
            btDbvtNode* leaf = NewNode(nullptr);
            leaf->volume = volume;
            leaf->data = proxy;
            leaf->childs[1] = nullptr;
            proxy->leaf = leaf;
            leaves.push_back({leaf, volume.Center()});
        } else {
            proxy->leaf = resting.insert(volume, proxy);
        }
        proxies.push_back(proxy);
    }
    if (rebuild) {
        resting.m_root = Build(leaves, 0, leaves.size(), nullptr);
        resting.m_leaves = static_cast<int>(leaves.size());
    }
    return proxies;
}

}  // namespace platform::detail
