#pragma once

#include <cstddef>

namespace platform {

// Memory for scene objects and components, in size classes of 16 bytes up to 512, carved from
// 64 KiB blocks. Things made one after another sit side by side, so a pass over a level's
// components walks memory in order instead of jumping across the heap. Larger requests go to
// the global allocator. Blocks are kept for reuse and never returned to the system. Everything
// of a size that is a multiple of 64 bytes starts on a cache line (64-byte aligned).
// Safe to call from any thread (a short lock guards the free lists). Address-sanitizer builds
// allocate each object on its own, so that a use after a destroy is still caught.
class SmallObjectPool {
  public:
    // Pools that share nothing: things of one kind taken from a pool of their own lie side by
    // side in the order they were made, whatever else of the same size is made between them.
    enum class Arena : unsigned char {
        kShared,      // objects, components and everything else
        kTransforms,  // Transform (one cache line each), read in long runs by the frame passes
    };
    static void* Allocate(std::size_t bytes, Arena arena = Arena::kShared);
    // `arena` is the one the memory came from.
    static void Free(void* pointer, std::size_t bytes, Arena arena = Arena::kShared) noexcept;
};

}  // namespace platform
