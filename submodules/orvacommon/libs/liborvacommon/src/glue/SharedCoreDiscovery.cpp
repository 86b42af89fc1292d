#include "glue/SharedCoreDiscovery.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "glue/CoreDiscoveryImplementation.h"
#include "glue/CoreDiscoveryModule.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint64;

namespace {

struct SharedThread {
  uint64 queryInterval;
  uint32 maxKnownSystems;
  std::unique_ptr<CoreDiscoveryModule> holder;  // no mechanism: it never dispatches
  // The joined modules are the listeners of the holder's implementation.
  CoreDiscoveryImplementation& Posts() const { return *holder->GetImplementation(); }
};

// Touched on the modules' owner thread; the mutex only guards against owners of other threads
// (tests run modules on their own threads).
std::mutex gMutex;
std::vector<std::unique_ptr<SharedThread>>& Threads() {
  static std::vector<std::unique_ptr<SharedThread>> sThreads;  // empty again before unload
  return sThreads;
}

}  // namespace

status_t SharedCoreDiscovery::Join(uint64 queryIntervalMicros, uint32 maxKnownSystems,
                                   CoreDiscoveryImplementation* listener) {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<std::unique_ptr<SharedThread>>& threads = Threads();
  SharedThread* shared = nullptr;
  for (const std::unique_ptr<SharedThread>& t : threads) {
    if (t->queryInterval == queryIntervalMicros && t->maxKnownSystems == maxKnownSystems) shared = t.get();
  }
  try {
    if (shared == nullptr) {
      std::unique_ptr<SharedThread> made(new SharedThread{queryIntervalMicros, maxKnownSystems, nullptr});
      made->holder.reset(new CoreDiscoveryModule(nullptr));
      if (made->holder->GetImplementation() == nullptr) return zorbel::kOutOfMemory;
      made->Posts().ServeListenersOnly();
      made->holder->SetSharesDiscoveryThread(false);  // the holder runs the thread itself
      made->holder->SetMaxKnownSystems(maxKnownSystems);
      const status_t started = made->holder->Start(queryIntervalMicros);
      if (started.IsError()) return started;
      threads.push_back(std::move(made));
      shared = threads.back().get();
    }
  } catch (...) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  if (!shared->Posts().AddListener(listener)) {
    // A running thread always has a listener: one without is the one just made, last in the table.
    if (shared->Posts().GetNumListeners() == 0) threads.pop_back();  // joins its thread
    return zorbel::kOutOfMemory;
  }
  return zorbel::kOK;
}

void SharedCoreDiscovery::Leave(CoreDiscoveryImplementation* listener) {
  std::unique_ptr<SharedThread> finished;  // stopped and joined after the registry's lock
  {
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<std::unique_ptr<SharedThread>>& threads = Threads();
    for (auto it = threads.begin(); it != threads.end(); ++it) {
      if (!(*it)->Posts().RemoveListener(listener)) continue;
      if ((*it)->Posts().GetNumListeners() == 0) {
        finished = std::move(*it);
        threads.erase(it);
      }
      break;
    }
  }
}

uint32 SharedCoreDiscovery::GetNumThreads() {
  std::lock_guard<std::mutex> lock(gMutex);
  return uint32(Threads().size());
}

}  // namespace orvacommon
