// zorbel::ThreadLocalStorage: one object per thread, owned by the storage rather than the thread.
//
// Each thread has one slot in each storage, empty at first. Every object put into a slot is also
// recorded in the storage's list, and (with freeObjectsOnDestruction) the storage deletes them all
// when it is destroyed: the end of a thread frees nothing, so an object may be handed out freely
// for the thread's whole life. Meant for process-wide storages that live until unload.
//
//   static ThreadLocalStorage<Codec> sCodecs;
//   Codec* c = sCodecs.GetThreadLocalObject();
//   if (c == nullptr) { c = new (std::nothrow) Codec; if (c && sCodecs.SetThreadLocalObject(c).IsError()) ... }
//
// Any thread may use it. The mutex guards only the list, which changes when a thread stores its
// first object; the slot itself is the calling thread's own and needs no lock.
#ifndef ZORBEL_SYSTEM_THREADLOCALSTORAGE_H
#define ZORBEL_SYSTEM_THREADLOCALSTORAGE_H

#include <atomic>

#include "system/Mutex.h"
#include "util/Queue.h"

namespace zorbel {

namespace zorbel_tls_imp {

/** Storages a process may ever create; slot numbers are never reused. */
constexpr uint32 kMaxStorages = 32;

/** The calling thread's slots, one per storage. Plain pointers: nothing runs at thread exit. */
inline void** GetThreadSlots() {
  static thread_local void* sSlots[kMaxStorages] = {};
  return sSlots;
}

inline uint32 AllocateSlotIndex() {
  static std::atomic<uint32> sNextIndex(0);
  return sNextIndex.fetch_add(1);
}

}  // namespace zorbel_tls_imp

template <class ObjType>
class ThreadLocalStorage {
 public:
  explicit ThreadLocalStorage(bool freeObjectsOnDestruction = true)
      : mFreeObjectsOnDestruction(freeObjectsOnDestruction), mSlotIndex(zorbel_tls_imp::AllocateSlotIndex()) {}

  ~ThreadLocalStorage() {
    if (mFreeObjectsOnDestruction) {
      MutexGuard mg(mMutex);
      for (uint32 i = 0; i < mObjects.GetNumItems(); i++) delete mObjects[i];
      mObjects.Clear(true);
    }
  }

  ThreadLocalStorage(const ThreadLocalStorage&) = delete;
  ThreadLocalStorage& operator=(const ThreadLocalStorage&) = delete;

  /** The calling thread's object; null when it has none. */
  ObjType* GetThreadLocalObject() const {
    return HasSlot() ? static_cast<ObjType*>(zorbel_tls_imp::GetThreadSlots()[mSlotIndex]) : nullptr;
  }

  /** Puts the object (now owned by the storage) into the calling thread's slot. kOutOfMemory when
   *  the list cannot grow or the process ran out of slots; the object is then not taken. */
  status_t SetThreadLocalObject(ObjType* object) {
    if (!HasSlot()) return kOutOfMemory;
    MutexGuard mg(mMutex);
    ZRETURN_ON_ERROR(mObjects.AddTail(object));
    zorbel_tls_imp::GetThreadSlots()[mSlotIndex] = object;
    return kOK;
  }

 private:
  bool HasSlot() const { return mSlotIndex < zorbel_tls_imp::kMaxStorages; }

  Mutex mMutex;                 // inert when the process was set up single-threaded
  Queue<ObjType*> mObjects;     // every object handed to a slot
  bool mFreeObjectsOnDestruction;
  uint32 mSlotIndex;            // this storage's slot in every thread; >= kMaxStorages: none
};

}  // namespace zorbel

#endif
