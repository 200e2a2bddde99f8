#include "platform/scene/SmallObjectPool.h"

#include <array>
#include <atomic>
#include <new>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargestPooled = 512;
constexpr std::size_t kClasses = kLargestPooled / kGranule;
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kCacheLineBytes = 64;

struct FreeNode {
    FreeNode* next;
};

struct Pool {
    std::array<FreeNode*, kClasses> freeLists{};
    std::array<char*, kClasses> bumpNext{};
    std::array<char*, kClasses> bumpEnd{};
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
};

Pool& ThePool(SmallObjectPool::Arena arena) {
    // Never destroyed: objects may be released during static destruction.
    static Pool* shared = new Pool();
    static Pool* transforms = new Pool();
    return arena == SmallObjectPool::Arena::kTransforms ? *transforms : *shared;
}

class Guard {
  public:
    explicit Guard(std::atomic_flag& flag) : flag_(flag) {
        while (flag_.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Guard() { flag_.clear(std::memory_order_release); }

  private:
    std::atomic_flag& flag_;
};

std::size_t ClassOf(std::size_t bytes) {
    return (bytes + kGranule - 1) / kGranule - 1;
}

// Under the address sanitizer every object gets its own allocation, so that a use after a
// destroy is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif

}  // namespace

void* SmallObjectPool::Allocate(std::size_t bytes, Arena arena) {
    if (bytes == 0)
        bytes = 1;
    if (!kPooling || bytes > kLargestPooled)
        return ::operator new (bytes, std::align_val_t{kCacheLineBytes});
    const std::size_t sizeClass = ClassOf(bytes);
    const std::size_t slot = (sizeClass + 1) * kGranule;
    Pool& pool = ThePool(arena);
    Guard guard(pool.lock);
    if (FreeNode* node = pool.freeLists[sizeClass]) {
        pool.freeLists[sizeClass] = node->next;
        return node;
    }
    if (pool.bumpNext[sizeClass] == nullptr ||
        pool.bumpNext[sizeClass] + slot > pool.bumpEnd[sizeClass]) {
        // Blocks start on a cache line, so that objects of a size that is a multiple of 64 bytes
        // (GameObject) do too. Blocks are never released.
        char* block =
            static_cast<char*>(::operator new (kBlockBytes, std::align_val_t{kCacheLineBytes}));
        pool.bumpNext[sizeClass] = block;
        pool.bumpEnd[sizeClass] = block + kBlockBytes;
    }
    void* result = pool.bumpNext[sizeClass];
    pool.bumpNext[sizeClass] += slot;
    return result;
}

void SmallObjectPool::Free(void* pointer, std::size_t bytes, Arena arena) noexcept {
    if (pointer == nullptr)
        return;
    if (bytes == 0)
        bytes = 1;
    if (!kPooling || bytes > kLargestPooled) {
        ::operator delete (pointer, std::align_val_t{kCacheLineBytes});
        return;
    }
    const std::size_t sizeClass = ClassOf(bytes);
    Pool& pool = ThePool(arena);
    Guard guard(pool.lock);
    auto* node = static_cast<FreeNode*>(pointer);
    node->next = pool.freeLists[sizeClass];
    pool.freeLists[sizeClass] = node;
}

}  // namespace platform
