#pragma once

// Objects of one type made in large blocks. Private to the physics module.

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace platform::detail {

// Objects of one type carved out of blocks that grow as the pool does; a slot given back is
// the next one taken. A level adds its colliders by the ten thousand, and one heap block each
// (record, broadphase proxy) was much of what adding them cost, and freeing them. The pool
// frees its blocks when it goes, without destroying what is still in them: the owner destroys
// its objects first.
template <class T>
class Pool {
  public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() {
        for (Slot* block : blocks_)
            ::operator delete(block, std::align_val_t(alignof(Slot)));
    }

    template <class... Args>
    T* Make(Args&&... args) {
        Slot* slot = Take();
        try {
            return new (slot->bytes) T(std::forward<Args>(args)...);
        } catch (...) {
            Give(slot);
            throw;
        }
    }

    void Destroy(T* object) {
        object->~T();
        Give(reinterpret_cast<Slot*>(object));
    }

  private:
    union Slot {
        Slot* next;
        alignas(T) std::byte bytes[sizeof(T)];
    };

    Slot* Take() {
        if (Slot* slot = free_) {
            free_ = slot->next;
            return slot;
        }
        if (fresh_ == freshEnd_)
            AddBlock(nextBlock_);
        return fresh_++;
    }

    void Give(Slot* slot) {
        slot->next = free_;
        free_ = slot;
    }

    // What was left of the current block goes on the free list.
    void AddBlock(std::size_t slots) {
        blocks_.reserve(blocks_.size() + 1);
        auto* block = static_cast<Slot*>(
            ::operator new(slots * sizeof(Slot), std::align_val_t(alignof(Slot))));
        blocks_.push_back(block);
        while (fresh_ != freshEnd_)
            Give(fresh_++);
        fresh_ = block;
        freshEnd_ = block + slots;
        nextBlock_ = std::min<std::size_t>(nextBlock_ * 2, kLargestBlock);
    }

    static constexpr std::size_t kLargestBlock = 4096;
    Slot* free_ = nullptr;
    Slot* fresh_ = nullptr;  // never used, up to freshEnd_
    Slot* freshEnd_ = nullptr;
    std::size_t nextBlock_ = 32;
    std::vector<Slot*> blocks_;
};

}  // namespace platform::detail
