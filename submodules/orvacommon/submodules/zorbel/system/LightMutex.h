// A non-recursive mutex for short critical sections in which no code of another owner runs: the
// slab bookkeeping of the object pools and the process-wide stores of spare blocks.
//
// Locking costs one atomic operation and unlocking none while no other thread wants the mutex: a
// pool is locked twice for every object it gives out and takes back, and the recursive library
// Mutex costs several atomic operations each time. A thread that finds the mutex taken spins for a
// moment (a holder that is running lets go within a few dozen instructions), then yields its CPU,
// then sleeps in short naps until the mutex is free, so a holder that was preempted costs the
// waiter no CPU. Unlocking wakes nobody: that is what keeps it free of atomic operations.
//
//   LightMutexGuard guard(mMutex);   // locked until the end of the scope
//
// Like the library's Mutex it is inert when the process was set up single-threaded. Any thread
// may use it; a thread must not lock it again while it holds it.
#ifndef ZORBEL_SYSTEM_LIGHTMUTEX_H
#define ZORBEL_SYSTEM_LIGHTMUTEX_H

#include <atomic>

#include "support/ZorbelSupport.h"
#include "system/Mutex.h"

namespace zorbel {

class LightMutex {
 public:
  /** Enabled unless the process was set up single-threaded. */
  LightMutex() : mEnabled(!IsSingleThreadedSetup()) {}
  LightMutex(const LightMutex&) = delete;
  LightMutex& operator=(const LightMutex&) = delete;

  void Lock() const {
    if (mEnabled && mTaken.exchange(true, std::memory_order_acquire)) LockContended();
  }
  void Unlock() const {
    if (mEnabled) mTaken.store(false, std::memory_order_release);
  }

 private:
  void LockContended() const;

  const bool mEnabled;
  mutable std::atomic<bool> mTaken{false};
};

/** Holds a LightMutex locked for its own lifetime. */
class LightMutexGuard {
 public:
  explicit LightMutexGuard(const LightMutex& m) : mMutex(m) { mMutex.Lock(); }
  ~LightMutexGuard() { mMutex.Unlock(); }
  LightMutexGuard(const LightMutexGuard&) = delete;
  LightMutexGuard& operator=(const LightMutexGuard&) = delete;

 private:
  const LightMutex& mMutex;
};

}  // namespace zorbel

#endif
