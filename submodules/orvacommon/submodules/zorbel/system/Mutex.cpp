#include "system/Mutex.h"

#include <atomic>

namespace zorbel {

// Set by the first set-up object (SetupSystem) when it is asked for a single-threaded process.
std::atomic<bool> gSingleThreadedSetup{false};

bool IsSingleThreadedSetup() { return gSingleThreadedSetup.load(std::memory_order_relaxed); }

}  // namespace zorbel
