// zorbel::IMemoryAllocationStrategy: an allocator a ByteBuffer can be given in place of malloc,
// realloc and free, for memory that must come from somewhere particular (a fixed arena, a
// real-time heap, a counting allocator in a test).
//
//   MyArena arena;                              // derives from IMemoryAllocationStrategy
//   ByteBuffer buf(1024, nullptr, &arena);      // its block comes from, and goes back to, arena
//
// The strategy is not owned by the buffers that use it and must outlive them. Its operations are
// called on whatever thread uses the buffer, so a strategy shared by buffers of several threads
// does its own locking.
#ifndef ZORBEL_UTIL_IMEMORYALLOCATIONSTRATEGY_H
#define ZORBEL_UTIL_IMEMORYALLOCATIONSTRATEGY_H

#include <cstddef>

namespace zorbel {

class IMemoryAllocationStrategy {
 public:
  virtual ~IMemoryAllocationStrategy() = default;

  /** A block of size bytes (size > 0), or null when none can be had. */
  virtual void* Allocate(size_t size) = 0;

  /** Changes the size of a block obtained from this strategy (or null, then like Allocate) from
   *  oldSize to newSize (> 0). With retainData the first min(oldSize, newSize) bytes are kept;
   *  without, the content may be lost. Returns the block, possibly moved; null when that fails,
   *  and then the old block is untouched and still owned by the caller. */
  virtual void* Reallocate(void* block, size_t newSize, size_t oldSize, bool retainData) = 0;

  /** Gives back a block of size bytes obtained from this strategy (never null). */
  virtual void Release(void* block, size_t size) = 0;
};

}  // namespace zorbel

#endif
