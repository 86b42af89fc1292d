// The library's mutex: a recursive mutex with an enabled flag.
//
// Every zorbel mutex has this form. While the flag is clear (the process was set up
// single-threaded) locking and unlocking do nothing; the plug-in never sets that up. Any thread
// may use it; the same thread may lock it again.
#ifndef ZORBEL_SYSTEM_MUTEX_H
#define ZORBEL_SYSTEM_MUTEX_H

#include <mutex>

#include "support/ZorbelSupport.h"

namespace zorbel {

/** True once a set-up object declared the process single-threaded. */
bool IsSingleThreadedSetup();

class Mutex {
 public:
  /** Enabled unless the process was set up single-threaded. */
  Mutex() : mEnabled(!IsSingleThreadedSetup()) {}
  explicit Mutex(bool enabled) : mEnabled(enabled) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  status_t Lock() const {
    if (mEnabled) mMutex.lock();
    return kOK;
  }
  status_t Unlock() const {
    if (mEnabled) mMutex.unlock();
    return kOK;
  }
  bool IsEnabled() const { return mEnabled; }

 private:
  const bool mEnabled;
  mutable std::recursive_mutex mMutex;
};

/** Holds a Mutex locked for its own lifetime; a null mutex is allowed and guards nothing. */
class MutexGuard {
 public:
  explicit MutexGuard(const Mutex& m) : mMutex(&m) { mMutex->Lock(); }
  explicit MutexGuard(const Mutex* m) : mMutex(m) {
    if (mMutex) mMutex->Lock();
  }
  ~MutexGuard() {
    if (mMutex) mMutex->Unlock();
  }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  const Mutex* mMutex;
};

}  // namespace zorbel

#endif
