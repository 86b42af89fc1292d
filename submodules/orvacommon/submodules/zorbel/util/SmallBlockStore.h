// The process-wide store of small heap blocks that byte buffers and Strings give back.
//
// Small blocks (the characters of a String of more than 7 characters, the archives of the sets in
// every request, the frames of small Messages, short raw fields of every reply) are made and
// dropped many times a second, as Messages are read and let go. Every block of up to kLargestBytes
// is one malloc block of exactly the size of its class (16, 32, 64, 128 or 256 bytes); the store
// keeps up to kMaxKept given-back blocks of each class for the next owner that needs one, so that
// reading and letting go of Messages allocates nothing once the store holds blocks.
//
//   void* block = SmallBlockStore::Take(18);   // a 32-byte block, or null when memory ran out
//   ...
//   SmallBlockStore::Give(block, 18);          // the size it was taken for, or any size of its class
//
// The owner records the size it asked for; the block behind it holds BlockBytes(size) bytes, so a
// request that stays within the class keeps its block. Any thread may take and give; each class
// has its own light mutex, and each thread a cache of a few blocks per class (ThreadSpareCache) so
// that taking and giving again and again on one thread takes no lock. Blocks given back after the store itself was destroyed (static objects
// destroyed at the end of the process) are freed instead.
#ifndef ZORBEL_UTIL_SMALLBLOCKSTORE_H
#define ZORBEL_UTIL_SMALLBLOCKSTORE_H

#include <atomic>

#include "support/ZorbelSupport.h"
#include "system/ThreadSpareCache.h"

namespace zorbel {

class SmallBlockStore {
 public:
  /** The largest size served by the store; larger blocks come from malloc. */
  static constexpr uint32 kLargestBytes = 256;
  /** Blocks kept per class. */
  static constexpr uint32 kMaxKept = 256;

  /** Whether a block for numBytes comes from the store (1 .. kLargestBytes). */
  static bool Serves(uint32 numBytes) { return numBytes - 1 < kLargestBytes; }
  /** The real size of the block that holds numBytes (1 .. kLargestBytes). */
  static uint32 BlockBytes(uint32 numBytes) { return 16u << ClassOf(numBytes); }

  /** A block for numBytes (1 .. kLargestBytes), of BlockBytes(numBytes) bytes; null when memory ran
   *  out (nothing is reported). */
  static void* Take(uint32 numBytes) {
    // The usual case in line: a block from the calling thread's cache of the class.
    const ClassCache& k = sClassCaches[ClassOf(numBytes)];
    if (k.cache.load(std::memory_order_acquire) != nullptr) {
      if (void* block = ThreadSpareCache::PopAt(k.place)) return block;
    }
    return TakeFromStore(numBytes);
  }
  /** Gives back a block taken for numBytes (or for any size of the same class). */
  static void Give(void* block, uint32 numBytes) {
    if (block == nullptr) return;
    const ClassCache& k = sClassCaches[ClassOf(numBytes)];
    if (k.cache.load(std::memory_order_acquire) != nullptr && ThreadSpareCache::PushAt(k.place, block)) return;
    GiveToStore(block, numBytes);
  }

 private:
  static constexpr uint32 kNumClasses = 5;  // 16, 32, 64, 128, 256 bytes
  static_assert((16u << (kNumClasses - 1)) == kLargestBytes, "the largest class is the largest size");

  // Without the thread's cache (the store not made yet or gone, or the cache not in use here).
  static void* TakeFromStore(uint32 numBytes);
  static void GiveToStore(void* block, uint32 numBytes);
  // Each class's per-thread cache while the store lives (set when it is made, cleared when it
  // goes; null otherwise) and, beside it, where its spares lie, read without the cache object.
  struct ClassCache {
    std::atomic<ThreadSpareCache*> cache;
    ThreadSpareCache::Place place;  // set before the cache is published
  };
  static inline ClassCache sClassCaches[kNumClasses];  // zero (no cache) before the store is made

 public:
  /** The store's own side, defined with it. */
  class Keeper;

  static uint32 ClassOf(uint32 numBytes) {
    return (numBytes <= 16) ? 0 : uint32(32 - __builtin_clz(numBytes - 1) - 4);
  }
};

}  // namespace zorbel

#endif
