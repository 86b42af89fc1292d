/*
 * Runs a NestedMessageCounter to its end within one call, holding the calling thread for the whole
 * walk.
 */
#include "message/NestedMessageCount.h"

#include "message/NestedMessageCounter.h"

namespace zorbel {

uint32 CountNestedMessages(const uint8* bytes, uint32 numBytes, uint32 limit) {
  NestedMessageCounter counter;
  counter.Begin(bytes, numBytes, limit);
  while (!counter.Continue(0xFFFFFFFF)) {
  }
  return counter.GetCount();
}

}  // namespace zorbel
