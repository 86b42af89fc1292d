#include "system/LightMutex.h"

#include <chrono>
#include <thread>

namespace zorbel {

namespace {

// A holder that is running lets go within a few dozen instructions: that many tries cover it.
constexpr uint32 kSpins = 100;
// Then the waiter gives its CPU to the holder, which may be waiting for it on the same core.
constexpr uint32 kYields = 10;
// A holder that still has not let go was preempted: the waiter sleeps in naps of this length
// rather than taking a CPU from it.
constexpr auto kNap = std::chrono::microseconds(50);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

void LightMutex::LockContended() const {
  // Each try reads first, so that waiters do not keep taking the cache line from the holder.
  auto tryLock = [this] {
    return !mTaken.load(std::memory_order_relaxed) && !mTaken.exchange(true, std::memory_order_acquire);
  };
  for (uint32 i = 0; i < kSpins; i++) {
    CpuRelax();
    if (tryLock()) return;
  }
  for (uint32 i = 0; i < kYields; i++) {
    std::this_thread::yield();
    if (tryLock()) return;
  }
  while (!tryLock()) std::this_thread::sleep_for(kNap);
}

}  // namespace zorbel
