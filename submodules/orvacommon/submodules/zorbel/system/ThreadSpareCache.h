// Per-thread caches of spare objects or blocks for the process-wide owners that hand them out (the
// object pools, the classes of the small block store).
//
// A thread that obtains and releases objects of one owner again and again (a reader that takes a
// Message, fills it and hands it on; the thread that lets it go) would otherwise lock the owner's
// mutex and walk its bookkeeping twice per object. With a cache the steady state of one thread takes
// no lock: a release puts the spare into the thread's own cache and an obtain takes the last one
// put there. Only an empty cache takes up to half its limit of spares from the owner under one
// lock, and only a full one gives that many of its oldest back under one lock, so an object
// obtained on one thread and released on another reaches its owner again in batches. A thread
// holds at most its limit (kCapacity unless the owner asks for fewer) of spares per owner.
//
//   class MyPool : public ThreadSpareCache::Owner {
//     ThreadSpareCache mCache{*this};
//     ...
//     void* spare = mCache.Pop();                  // null: take one from the owner itself
//     if (!mCache.Push(spare)) GiveToOwner(spare);  // false: the cache is not in use here
//   };
//
// Lifetime rules, which keep a loadable module unloadable and lose nothing:
//  - The per-thread storage is plain memory (a trivially destructible thread_local array): nothing
//    is registered to run at thread exit through the C++ runtime.
//  - One pthread key, made with the process-wide registry of owners, gives a thread's spares back
//    to their owners when the thread ends; after that the thread's cache is closed and its later
//    releases go straight to the owners. The key is deleted when the registry is destroyed (at the
//    end of the process or at unload), after every owner, so no destructor of unloaded code stays
//    registered.
//  - An owner closes its cache (Close) before it goes: the calling thread's spares go back to it,
//    and from then on no thread gives spares to it. Spares of that owner that other live threads
//    still cache are theirs to forget: each thread drops them on its next use of the slot, without
//    touching them. An owner that is destroyed while other threads cache its objects must count
//    them as free (the pools mark them).
//
// Any thread may use a cache; the spares in a thread's cache are touched by that thread only, and
// the registry's mutex is taken only to register, close, and flush at thread end.
#ifndef ZORBEL_SYSTEM_THREADSPARECACHE_H
#define ZORBEL_SYSTEM_THREADSPARECACHE_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class ThreadSpareCache {
 public:
  /** Spares one thread keeps per owner. */
  static constexpr uint32 kCapacity = 16;
  /** Spares moved between a thread's cache and the owner under one lock. */
  static constexpr uint32 kBatch = 8;
  /** Owners that may have a cache at the same time; later ones work without one. */
  static constexpr uint32 kMaxOwners = 96;

  /** What an owner offers its cache. Both are called on the thread whose cache moves spares, and
   *  may lock the owner's own mutex; no lock of the cache is held that the owner could need. */
  class Owner {
   public:
    /** Takes up to maxCount spares out of the owner under one lock into items; the one to hand out
     *  first goes last (items[count - 1]). Answers the count (0 when none could be had). */
    virtual uint32 TakeSpares(void** items, uint32 maxCount) = 0;
    /** Takes back count spares under one lock, the oldest first. */
    virtual void GiveSpares(void* const* items, uint32 count) = 0;

   protected:
    ~Owner() = default;
  };

  /** Makes the process-wide registry of owners (and its pthread key) if it is not made yet. The
   *  first owner makes it too; the library calls it first at load, so that it is destroyed after
   *  every owner. */
  static void MakeRegistry();

  /** Registers the owner's slot. Without a free slot (or once the registry is gone) the cache stays
   *  unused: Pop answers null and Push false. A thread keeps up to limit spares of this owner (at
   *  most kCapacity) and moves half of them at once, for owners of large spares. */
  explicit ThreadSpareCache(Owner& owner, uint32 limit = kCapacity);
  /** Closes the cache if the owner has not. */
  ~ThreadSpareCache() { Close(); }
  ThreadSpareCache(const ThreadSpareCache&) = delete;
  ThreadSpareCache& operator=(const ThreadSpareCache&) = delete;

  /** A spare from the calling thread's cache (refilled from the owner when empty), or null when the
   *  owner had none or the cache is not in use on this thread (closed, no slot, or process end). */
  // Both in line at every use: they are the steady state of every pool, a few instructions each.
  [[gnu::always_inline]] void* Pop() {
    if (void* item = PopAt(GetPlace())) return item;
    return PopSlow();
  }

  /** Puts a spare into the calling thread's cache (giving its oldest back to the owner when full).
   *  False when the cache is not in use on this thread: the caller gives the spare to the owner. */
  [[gnu::always_inline]] bool Push(void* item) {
    if (PushAt(GetPlace(), item)) return true;
    return PushSlow(item);
  }

  /** Where a cache's spares lie in every thread: for an owner that keeps it beside its own data, so
   *  that the steady state reads it without going through the cache object first. A cache without
   *  a slot has a ticket that no slot holds. */
  struct Place {
    uint32 index;
    uint32 ticket;
    uint32 limit;
  };
  Place GetPlace() const { return Place{mIndex, mTicket, mLimit}; }
  /** Pop and Push at a place without their slow paths: null or false where those would run (an
   *  empty or full cache, or a thread not attached yet); the caller then uses Pop or Push. */
  [[gnu::always_inline]] static void* PopAt(Place place) {
    Slot& s = ThreadSlots()[place.index];
    return (s.ticket == place.ticket && s.count > 0) ? s.items[--s.count] : nullptr;
  }
  [[gnu::always_inline]] static bool PushAt(Place place, void* item) {
    Slot& s = ThreadSlots()[place.index];
    if (s.ticket != place.ticket || s.count >= place.limit) return false;
    s.items[s.count++] = item;
    return true;
  }

  /** Gives the calling thread's spares back to the owner (for counts that must not depend on them,
   *  and for flushes of empty storage). Other threads' spares stay where they are. */
  void GiveBackCallingThreadSpares() const;

  /** Gives back the calling thread's spares and unregisters the owner: no thread pushes to or
   *  flushes into it afterwards. The owner calls it first thing in its destructor. */
  void Close();

 private:
  // One thread's spares of one owner. The ticket says which registration filled it: a slot whose
  // ticket is not its owner's holds nothing of it (spares of a closed owner are forgotten).
  struct Slot {
    uint32 ticket;
    uint32 count;
    void* items[kCapacity];
  };

  // The calling thread's slots. Plain memory: nothing runs at thread exit through the runtime.
  static Slot* ThreadSlots() {
    static thread_local Slot sSlots[kMaxOwners] = {};
    return sSlots;
  }

  void* PopSlow();
  bool PushSlow(void* item);
  bool AttachCallingThread(Slot& s) const;
  // The pthread key's destructor: gives every spare of the ending thread back and closes its cache.
  static void ThreadEnds(void*);
  friend class ThreadSpareCacheRegistry;

  // A ticket no slot of any thread holds: an owner without a slot always takes the slow path. A
  // thread's unused slot holds ticket 0, which no registration gets either.
  static constexpr uint32 kNoTicket = 0xFFFFFFFF;

  Owner& mOwner;
  uint32 mIndex;   // the owner's slot in every thread; 0 when it has none
  uint32 mTicket;  // unique per registration (1 ..); kNoTicket: no slot
  uint32 mLimit;   // spares one thread keeps (1 .. kCapacity)
  uint32 mBatch;   // spares moved at once (half the limit, at least one)
};

}  // namespace zorbel

#endif
