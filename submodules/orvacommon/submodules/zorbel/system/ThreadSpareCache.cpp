#include "system/ThreadSpareCache.h"

#include <pthread.h>

#include <atomic>
#include <cstring>

#include "system/Mutex.h"

namespace zorbel {

// The owners that have a slot, and the one pthread key that flushes a thread's caches when it
// ends. Made with the first owner (or at load, see ProcessWideObjects.cpp), so it is destroyed
// after every owner; its destruction deletes the key, so that threads that outlive an unloaded
// module do not call into it when they end.
class ThreadSpareCacheRegistry {
 public:
  /** The registry; null once it was destroyed (the end of the process, or unload). */
  static ThreadSpareCacheRegistry* Get() {
    if (sGone.load(std::memory_order_acquire)) return nullptr;
    static ThreadSpareCacheRegistry sRegistry;
    return &sRegistry;
  }

  ThreadSpareCacheRegistry() { mHasKey = (pthread_key_create(&mKey, &ThreadSpareCache::ThreadEnds) == 0); }

  ~ThreadSpareCacheRegistry() {
    {
      MutexGuard mg(mMutex);
      sGone.store(true, std::memory_order_release);
    }
    if (mHasKey) pthread_key_delete(mKey);
  }

  // Guards the tables; the thread-end flush gives spares to their owners under it, so that an owner
  // that closes waits until no flush into it runs.
  Mutex mMutex{true};
  pthread_key_t mKey{};
  bool mHasKey = false;
  uint32 mNextTicket = 1;
  ThreadSpareCache::Owner* mOwners[ThreadSpareCache::kMaxOwners] = {};
  uint32 mTickets[ThreadSpareCache::kMaxOwners] = {};  // 0: the slot is free

  // Plain memory, still readable after the registry is destroyed.
  static inline std::atomic<bool> sGone{false};
};

namespace {

// The calling thread's state. Plain memory, as the slots are.
enum : uint8 { kThreadUnattached = 0, kThreadOpen = 1, kThreadClosed = 2 };

uint8& ThreadState() {
  static thread_local uint8 sState = kThreadUnattached;
  return sState;
}

}  // namespace

void ThreadSpareCache::MakeRegistry() { (void)ThreadSpareCacheRegistry::Get(); }

ThreadSpareCache::ThreadSpareCache(Owner& owner, uint32 limit)
    : mOwner(owner),
      mIndex(0),
      mTicket(kNoTicket),
      mLimit(limit == 0 ? 1 : (limit > kCapacity ? kCapacity : limit)),
      mBatch(mLimit / 2 == 0 ? 1 : mLimit / 2) {
  ThreadSpareCacheRegistry* r = ThreadSpareCacheRegistry::Get();
  if (r == nullptr || !r->mHasKey) return;
  MutexGuard mg(r->mMutex);
  for (uint32 i = 0; i < kMaxOwners; i++) {
    if (r->mTickets[i] == 0) {
      uint32 ticket = r->mNextTicket++;
      while (ticket == 0 || ticket == kNoTicket) ticket = r->mNextTicket++;  // on wrap-around
      r->mTickets[i] = ticket;
      r->mOwners[i] = &owner;
      mIndex = i;
      mTicket = ticket;
      return;
    }
  }
}

bool ThreadSpareCache::AttachCallingThread(Slot& s) const {
  if (mTicket == kNoTicket) return false;
  uint8& state = ThreadState();
  if (state != kThreadOpen) {
    if (state == kThreadClosed) return false;
    ThreadSpareCacheRegistry* r = ThreadSpareCacheRegistry::Get();
    // Without the key the thread's spares would be lost when it ends: such a thread goes uncached.
    if (r == nullptr || pthread_setspecific(r->mKey, &s) != 0) {
      state = kThreadClosed;
      return false;
    }
    state = kThreadOpen;
  }
  // Whatever the slot held belongs to an owner that has closed since: forgotten, not touched.
  s.ticket = mTicket;
  s.count = 0;
  return true;
}

void* ThreadSpareCache::PopSlow() {
  Slot& s = ThreadSlots()[mIndex];
  if (s.ticket != mTicket && !AttachCallingThread(s)) return nullptr;
  const uint32 n = mOwner.TakeSpares(s.items, mBatch);
  if (n == 0) return nullptr;
  s.count = n - 1;
  return s.items[n - 1];
}

bool ThreadSpareCache::PushSlow(void* item) {
  Slot& s = ThreadSlots()[mIndex];
  if (s.ticket != mTicket && !AttachCallingThread(s)) return false;
  if (s.count >= mLimit) {
    // The oldest go back; the slot is settled before the owner runs, so that whatever the owner
    // does (free a slab, a block) finds it consistent.
    void* oldest[kCapacity];
    const uint32 n = mBatch;
    std::memcpy(oldest, s.items, n * sizeof(void*));
    std::memmove(s.items, s.items + n, (s.count - n) * sizeof(void*));
    s.count -= n;
    mOwner.GiveSpares(oldest, n);
  }
  s.items[s.count++] = item;
  return true;
}

void ThreadSpareCache::GiveBackCallingThreadSpares() const {
  Slot& s = ThreadSlots()[mIndex];
  if (s.ticket != mTicket || s.count == 0) return;
  void* items[kCapacity];
  const uint32 n = s.count;
  std::memcpy(items, s.items, n * sizeof(void*));
  s.count = 0;
  mOwner.GiveSpares(items, n);
}

void ThreadSpareCache::Close() {
  if (mTicket == kNoTicket) return;
  GiveBackCallingThreadSpares();
  if (ThreadSpareCacheRegistry* r = ThreadSpareCacheRegistry::Get()) {
    // Waits for a thread-end flush into this owner that may be running now.
    MutexGuard mg(r->mMutex);
    if (r->mTickets[mIndex] == mTicket) {
      r->mTickets[mIndex] = 0;
      r->mOwners[mIndex] = nullptr;
    }
  }
  mTicket = kNoTicket;
  mIndex = 0;
}

void ThreadSpareCache::ThreadEnds(void*) {
  ThreadState() = kThreadClosed;  // releases during the rest of the thread's end go to the owners
  Slot* slots = ThreadSlots();
  ThreadSpareCacheRegistry* r = ThreadSpareCacheRegistry::Get();
  if (r == nullptr) return;
  MutexGuard mg(r->mMutex);
  for (uint32 i = 0; i < kMaxOwners; i++) {
    Slot& s = slots[i];
    const uint32 n = s.count;
    const bool live = (n > 0) && (s.ticket != 0) && (r->mTickets[i] == s.ticket);
    void* items[kCapacity];
    if (live) std::memcpy(items, s.items, n * sizeof(void*));
    s.ticket = 0;
    s.count = 0;
    if (live) r->mOwners[i]->GiveSpares(items, n);
  }
}

}  // namespace zorbel
