// Non-template helpers of zorbel::Hashtable and zorbel::HashtableIterator.
//
// The calling thread's id (iterator registration binds a table's iterators to one thread), the
// lock under which deferred indexes are built, and a seam through which tests make the next array
// allocations of hash tables fail, so that the out-of-memory paths can be shown to leave a table
// unchanged. Any thread may call them; the injected failures belong to the thread that asked for
// them.
#ifndef ZORBEL_UTIL_HASHTABLESUPPORT_H
#define ZORBEL_UTIL_HASHTABLESUPPORT_H

#include "support/ZorbelSupport.h"

namespace zorbel {

/** The operating system's id of the calling thread; never 0, which means "no thread". */
uint32 GetIterationThreadId();

/** Test seam: the calling thread's next numFailures hash table array allocations fail as if the
 *  memory were exhausted. 0 turns injection off. */
void InjectHashtableAllocationFailures(uint32 numFailures);

class LightMutex;

namespace hashtable_detail {
/** True (and one injected failure used up) when the calling thread asked for a failure. */
bool TakeInjectedAllocationFailure();

/** The lock under which a table read by several threads builds its deferred index: held once per
 *  such table, for the few dozen instructions per entry that building takes. */
const LightMutex& GetIndexBuildMutex();

/** Capacities below this find their buckets by a multiplication instead of a division. */
constexpr uint32 kFastBucketCapacities = 256;

/** 2^64 / d rounded up, for each small divisor d: with it, h % d is the high half of the 128-bit
 *  product of (M * h mod 2^64) and d, for every 32-bit h. */
struct BucketMultipliers {
  uint64 m[kFastBucketCapacities];
  constexpr BucketMultipliers() : m() {
    for (uint32 d = 1; d < kFastBucketCapacities; d++) m[d] = ~uint64(0) / d + 1;
  }
};
inline constexpr BucketMultipliers kBucketMultipliers{};

/** hash % capacity. A division takes tens of cycles and stands between a key's hash and every
 *  look-up; small tables, the most common, need two multiplications instead, and a power of two
 *  (the capacities of the large tables a reader asks for) a mask. */
inline uint32 BucketOf(uint32 hash, uint32 capacity) {
  if (capacity < kFastBucketCapacities) {
    const uint64 low = kBucketMultipliers.m[capacity] * uint64(hash);
    return uint32((static_cast<unsigned __int128>(low) * capacity) >> 64);
  }
  if ((capacity & (capacity - 1)) == 0) return hash & (capacity - 1);
  return hash % capacity;
}
}  // namespace hashtable_detail

}  // namespace zorbel

#endif
