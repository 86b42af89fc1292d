#include "system/SetupSystem.h"

#include <atomic>
#include <new>

namespace zorbel {

// Defined with the mutex, which reads it when it is built.
extern std::atomic<bool> gSingleThreadedSetup;

// ---- Set-up mutex ----------------------------------------------------------------------------------

namespace {
std::atomic<Mutex*> gGlobalSetupMutex{nullptr};
}  // namespace

Mutex* GetGlobalSetupMutex() { return gGlobalSetupMutex.load(std::memory_order_acquire); }

void SetSingleThreadedSetup(bool singleThreaded) {
  gSingleThreadedSetup.store(singleThreaded, std::memory_order_relaxed);
}

status_t CreateGlobalSetupMutex() {
  if (GetGlobalSetupMutex() != nullptr) return kOK;
  Mutex* m = new (std::nothrow) Mutex();
  ZRETURN_OUT_OF_MEMORY_ON_NULL(m);
  gGlobalSetupMutex.store(m, std::memory_order_release);
  return kOK;
}

void DestroyGlobalSetupMutex() { delete gGlobalSetupMutex.exchange(nullptr, std::memory_order_acq_rel); }

}  // namespace zorbel
