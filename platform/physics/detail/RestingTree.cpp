#include "platform/physics/detail/RestingTree.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>

namespace platform::detail {

namespace {

// Nodes are allocated as Bullet allocates its own, so that its remove and clear free them.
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

// What the build sorts: a leaf's centre (twice it: the sum of its box's corners, the same sum
// for every comparison) and where the leaf is. Sorting these instead of the leaves moves a
// third of the bytes and leaves the boxes where they are.
struct Item {
    btScalar centre[3];
    std::uint32_t leaf;
};

// The box round some leaves' centres, empty to begin with. With no NaN about (Builder), each
// minimum and maximum is exact and the order they are taken in changes nothing.
struct CentreBounds {
    btScalar low[3] = {SIMD_INFINITY, SIMD_INFINITY, SIMD_INFINITY};
    btScalar high[3] = {-SIMD_INFINITY, -SIMD_INFINITY, -SIMD_INFINITY};

    // As btVector3::setMin and setMax: a NaN or an equal value keeps what is there.
    void Add(const Item& item) {
        for (int k = 0; k < 3; ++k) {
            const btScalar c = item.centre[k];
            low[k] = c < low[k] ? c : low[k];
            high[k] = high[k] < c ? c : high[k];
        }
    }
    // The same where no NaN can be about, but an equal value (+0 against -0) may take over: one
    // minimum and maximum instruction each, with no register to copy first.
    void AddWithoutNaN(const Item& item) {
        for (int k = 0; k < 3; ++k) {
            const btScalar c = item.centre[k];
            low[k] = low[k] < c ? low[k] : c;
            high[k] = c < high[k] ? high[k] : c;
        }
    }
};

class Builder {
  public:
    // Over the leaves taken from a tree and the proxies joining, in that order.
    Builder(const std::vector<Leaf>& taken, const std::vector<btDbvtProxy*>& joining)
        : taken_(taken), joining_(joining) {
        items_.reserve(taken.size() + joining.size());
        for (std::size_t i = 0; i < taken.size() + joining.size(); ++i) {
            const btDbvtVolume volume = VolumeOf(static_cast<std::uint32_t>(i));
            const btVector3 centre = volume.Mins() + volume.Maxs();
            items_.push_back({{centre.x(), centre.y(), centre.z()}, static_cast<std::uint32_t>(i)});
            // A NaN makes the minimum and maximum depend on the order they are taken in.
            if (std::isnan(centre.x()) || std::isnan(centre.y()) || std::isnan(centre.z()))
                anyNaN_ = true;
        }
    }

    btDbvtNode* Build() { return Build(0, items_.size(), nullptr, nullptr); }

  private:
    // Builds the tree over items_[begin, end) below `parent` and returns its root. Each node
    // splits its leaves at the middle of their centres along the widest axis; a split that leaves
    // less than a quarter on one side (leaves bunched at one end) takes the median instead, which
    // keeps the depth within log(n) / log(4/3). Nodes are made in the order of the walk, so that
    // neighbours in the tree are neighbours in memory.
    //
    // `known` is the box round the centres when the split above found it. A node's box is the
    // union of its children's (each minimum and maximum is exact, so taking them in any order
    // gives the same), but with a NaN about, order matters: then every node looks at its leaves
    // in their order before the split, as one pass over them would.
    btDbvtNode* Build(std::size_t begin, std::size_t end, btDbvtNode* parent,
                      const CentreBounds* known) {
        btDbvtNode* node = NewNode(parent);
        if (end - begin == 1) {
            const std::uint32_t leaf = items_[begin].leaf;
            btDbvtProxy* proxy = ProxyOf(leaf);
            node->volume = VolumeOf(leaf);
            node->data = proxy;
            node->childs[1] = nullptr;
            proxy->leaf = node;
            return node;
        }
        Item* const first = items_.data() + begin;
        Item* const last = items_.data() + end;
        CentreBounds centres;
        if (known != nullptr) {
            centres = *known;
        } else {
            // In their order, from the first, as one pass of btVector3::setMin and setMax.
            for (int k = 0; k < 3; ++k)
                centres.low[k] = centres.high[k] = first->centre[k];
            for (const Item* item = first + 1; item != last; ++item)
                centres.Add(*item);
        }
        if (anyNaN_) {
            btDbvtVolume bounds = VolumeOf(first->leaf);
            for (const Item* item = first + 1; item != last; ++item)
                Merge(bounds, VolumeOf(item->leaf), bounds);
            node->volume = bounds;
        }
        const btVector3 extent = btVector3(centres.high[0], centres.high[1], centres.high[2]) -
                                 btVector3(centres.low[0], centres.low[1], centres.low[2]);
        const int axis = extent.maxAxis();
        const btScalar cut = (centres.low[axis] + centres.high[axis]) / 2;
        CentreBounds sides[2];
        Item* const split = Partition(first, last, axis, cut, sides);
        std::size_t middle = begin + static_cast<std::size_t>(split - first);
        const std::size_t quarter = std::max<std::size_t>((end - begin) / 4, 1);
        const bool median = middle - begin < quarter || end - middle < quarter;
        if (median) {
            middle = begin + (end - begin) / 2;
            std::nth_element(
                first, items_.data() + middle, last,
                [axis](const Item& a, const Item& b) { return a.centre[axis] < b.centre[axis]; });
        }
        const bool passOn = !median && !anyNaN_;
        node->childs[0] = Build(begin, middle, node, passOn ? &sides[0] : nullptr);
        node->childs[1] = Build(middle, end, node, passOn ? &sides[1] : nullptr);
        if (!anyNaN_)
            Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
        return node;
    }

    // std::partition's two-ended sweep, swap for swap (the tree depends on the order it leaves),
    // which also finds the box round each side's centres on the way (used only without a NaN).
    static Item* Partition(Item* first, Item* last, int axis, btScalar cut,
                           CentreBounds (&sides)[2]) {
        auto left = [axis, cut](const Item& item) { return item.centre[axis] < cut; };
        for (;;) {
            for (;;) {
                if (first == last)
                    return first;
                if (!left(*first))
                    break;
                sides[0].AddWithoutNaN(*first);
                ++first;
            }
            --last;
            for (;;) {
                if (first == last) {
                    sides[1].AddWithoutNaN(*first);
                    return first;
                }
                if (left(*last))
                    break;
                sides[1].AddWithoutNaN(*last);
                --last;
            }
            std::swap(*first, *last);
            sides[0].AddWithoutNaN(*first);
            sides[1].AddWithoutNaN(*last);
            ++first;
        }
    }

    // A joining proxy's box is its exact one, as the broadphase would insert it; a leaf taken
    // from a tree keeps the box it had there.
    btDbvtVolume VolumeOf(std::uint32_t leaf) const {
        if (leaf < taken_.size())
            return taken_[leaf].volume;
        const btDbvtProxy* proxy = joining_[leaf - taken_.size()];
        return btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
    }
    btDbvtProxy* ProxyOf(std::uint32_t leaf) const {
        return leaf < taken_.size() ? taken_[leaf].proxy : joining_[leaf - taken_.size()];
    }

    const std::vector<Leaf>& taken_;
    const std::vector<btDbvtProxy*>& joining_;
    std::vector<Item> items_;
    bool anyNaN_ = false;
};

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

// The broadphase's stage lists: a proxy joins at the front, and leaves from anywhere.
void Append(btDbvtProxy* proxy, btDbvtProxy*& list) {
    proxy->links[0] = nullptr;
    proxy->links[1] = list;
    if (list != nullptr)
        list->links[0] = proxy;
    list = proxy;
}

void Unlink(btDbvtProxy* proxy, btDbvtProxy*& list) {
    if (proxy->links[0] != nullptr) {
        proxy->links[0]->links[1] = proxy->links[1];
    } else {
        list = proxy->links[1];
    }
    if (proxy->links[1] != nullptr)
        proxy->links[1]->links[0] = proxy->links[0];
}

}  // namespace

void RemoveRestingProxy(btDbvtBroadphase& broadphase, btDbvtProxy* proxy,
                        btDispatcher* dispatcher) {
    broadphase.m_sets[proxy->stage == btDbvtBroadphase::STAGECOUNT ? 1 : 0].remove(proxy->leaf);
    Unlink(proxy, broadphase.m_stageRoots[proxy->stage]);
    broadphase.m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
    broadphase.m_needcleanup = true;
}

btDbvtProxy* MakeRestingProxy(btDbvtProxy& slot, const RestingEntry& entry) {
    static_assert(std::is_trivially_destructible_v<btDbvtProxy>);
    auto* proxy = new (&slot)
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
    std::vector<Leaf> taken;
    if (rebuild) {
        taken.reserve(static_cast<std::size_t>(resting.m_leaves));
        if (resting.m_root != nullptr)
            TakeLeaves(resting.m_root, taken);
        resting.m_root = nullptr;
    }
    for (btDbvtProxy* proxy : proxies) {
        // In the resting set and its list, as a proxy that stayed put for the broadphase's
        // stages would be.
        proxy->stage = btDbvtBroadphase::STAGECOUNT;
        proxy->m_uniqueId = ++broadphase.m_gid;
        Append(proxy, broadphase.m_stageRoots[btDbvtBroadphase::STAGECOUNT]);
        if (!rebuild) {
            proxy->leaf =
                resting.insert(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax), proxy);
        }
    }
    if (rebuild) {
        resting.m_root = Builder(taken, proxies).Build();
        resting.m_leaves = static_cast<int>(taken.size() + proxies.size());
    }
}

}  // namespace platform::detail
