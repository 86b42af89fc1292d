// Non-template helpers of zorbel::Hashtable and zorbel::HashtableIterator.
//
// The calling thread's id (iterator registration binds a table's iterators to one thread) and a
// seam through which tests make the next array allocations of hash tables fail, so that the
// out-of-memory paths can be shown to leave a table unchanged. Any thread may call them; the
// injected failures belong to the thread that asked for them.
#ifndef ZORBEL_UTIL_HASHTABLESUPPORT_H
#define ZORBEL_UTIL_HASHTABLESUPPORT_H

#include "support/ZorbelSupport.h"

namespace zorbel {

/** The operating system's id of the calling thread; never 0, which means "no thread". */
uint32 GetIterationThreadId();

/** Test seam: the calling thread's next numFailures hash table array allocations fail as if the
 *  memory were exhausted. 0 turns injection off. */
void InjectHashtableAllocationFailures(uint32 numFailures);

namespace hashtable_detail {
/** True (and one injected failure used up) when the calling thread asked for a failure. */
bool TakeInjectedAllocationFailure();
}  // namespace hashtable_detail

}  // namespace zorbel

#endif
