#include "system/FreeMemoryRelease.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zorbel {

namespace {
std::atomic<bool> gReleaseNoted(false);
}  // namespace

void NoteLargeMemoryRelease() { gReleaseNoted.store(true, std::memory_order_relaxed); }

void ReturnNotedFreeMemoryToSystem() {
  // A plain load first: the loop calls this every iteration, and nothing is noted nearly always.
  if (!gReleaseNoted.load(std::memory_order_relaxed) || !gReleaseNoted.exchange(false)) return;
#if defined(__GLIBC__)
  (void)malloc_trim(0);  // every arena, not only the top of the main heap
#endif
}

}  // namespace zorbel
