// A per-type pool of recycled reference-counted objects.
//
// Objects live in slabs of at most SlabSize bytes (4096, one page): every object of a slab is
// built when the slab is made and destroyed when it is freed, so obtaining and releasing cost no
// construction and, while spare objects exist, no allocation. A released object is reset to the
// type's default object at once (outside the pool's mutex, so that releasing a Message may release
// its arrays and nested Messages into other pools) and is the first to be reused; an object of a
// type that states its release cost, and costs more than one call may spend, is reset and given
// back later by the ReleaseWorker instead. The pool keeps
// up to spareLimit + one slab's worth of free objects before it frees an emptied slab.
//
// Each thread keeps a few released objects of each pool in its own cache (ThreadSpareCache), so
// that a thread that obtains and releases again and again takes no lock and leaves the slabs alone;
// the cache moves objects to and from the slabs in batches, and the spare-limit rule applies to
// what reaches the slabs. An object waits in a cache in its default state, as it would in a slab.
//
//   static ObjectPool<Message> gMessagePool;
//   MessageRef msg(gMessagePool.ObtainObject());   // null when memory ran out
//
// Any thread may obtain and release; an object may be released on another thread than the one
// that obtained it. Every object must be back before the pool is destroyed: the destructor
// reports the objects still in use and stops the process (objects that other live threads still
// cache are free, and are not reported).
#ifndef ZORBEL_UTIL_OBJECTPOOL_H
#define ZORBEL_UTIL_OBJECTPOOL_H

#include <cstdio>
#include <new>
#include <typeinfo>

#include "support/ZorbelSupport.h"
#include "syslog/SysLog.h"
#include "system/LightMutex.h"
#include "system/ThreadSpareCache.h"
#include "util/AbstractObjectManager.h"
#include "util/DefaultObject.h"
#include "util/RefCount.h"
#include "util/ReleaseWorker.h"

namespace zorbel {

/** The spare limit of most pools. */
constexpr uint32 kDefaultPoolSpareLimit = 100;

/** Assertion text: an object given back to a pool that did not make it (or given back twice). */
inline constexpr char kForeignPoolObjectText[] =
    "ObjectPool::ReleaseObject was passed an object that it never allocated!";
/** Assertion text: a pool destroyed while its objects were still out. */
inline constexpr char kPoolDestroyedInUseText[] =
    "ObjectPool destroyed while its objects were still in use (CompleteSetupSystem object not declared "
    "at the top of main(), or Ref objects were leaked?)";
/** Report lines of a pool destroyed while its objects were still out. */
inline constexpr char kPoolSlabInUseLogFormat[] =
    "~ObjectPool %p (%s):  slab %p is still in use when we destroy it!\n";
inline constexpr char kPoolSlabInUsePrintFormat[] = "   ObjectSlab %p:  %u nodes in use\n";
inline constexpr char kPoolNodeInUsePrintFormat[] = "      %u/%u:   %s %p is possibly still in use?\n";
/** The statistics line of PrintStatistics. */
inline constexpr char kPoolStatisticsFormat[] =
    "ObjectPool<%s> contains %u %u-slot slabs, with %u total items in use (%.1f%% loading, %u total "
    "bytes).   LightestSlab=%u, HeaviestSlab=%u (%u bytes per item)\n";

// Each pool on cache lines of its own: threads that use different pools (a sender's buffers, a
// reader's Messages) must not take each other's lines with every lock.
template <class T, uint32 SlabSize = 4096>
class alignas(64) ObjectPool : public AbstractObjectManager, private ThreadSpareCache::Owner {
  static constexpr uint16 kNone = 0xFFFF;     // "no node" in the 16-bit slab indices
  static constexpr uint16 kInCache = 0xFFFE;  // next-free value of a node in a thread's cache

  // One object and its place in its slab.
  struct Node {
    Node() : mMyIndex(kNone), mNextFree(kNone) {}
    T mObject;
    uint16 mMyIndex;   // index of this node in its slab
    uint16 mNextFree;  // next free node of the slab; kNone also while this node is in use,
                       // kInCache while it waits in a thread's cache (in use for its slab)
  };

  struct Slab;

  struct SlabHeader {
    ObjectPool* mPool;
    Slab* mPrev;
    Slab* mNext;
    uint16 mFirstFree;  // kNone when the slab is full
    uint16 mNumInUse;
  };

  static constexpr uint32 RoundUp(uint32 n, uint32 a) { return ((n + a - 1) / a) * a; }
  static constexpr uint32 SlabBytesFor(uint32 n) {
    return RoundUp(RoundUp(n * uint32(sizeof(Node)), uint32(alignof(SlabHeader))) +
                       uint32(sizeof(SlabHeader)),
                   uint32(alignof(Node) > alignof(SlabHeader) ? alignof(Node) : alignof(SlabHeader)));
  }
  static constexpr uint32 ComputeNodesPerSlab() {
    uint32 n = (SlabSize - uint32(sizeof(SlabHeader))) / uint32(sizeof(Node));
    while (n > 0 && SlabBytesFor(n) > SlabSize) --n;
    return n < kNone ? n : kNone - 1;
  }

 public:
  /** Number of objects in each slab (N). */
  static constexpr uint32 kNodesPerSlab = ComputeNodesPerSlab();
  static_assert(kNodesPerSlab >= 1, "ObjectPool: the object type does not fit in one slab");

 private:
  // One heap block: the nodes, then the header.
  struct Slab {
    explicit Slab(ObjectPool* pool) {
      mHeader.mPool = pool;
      mHeader.mPrev = mHeader.mNext = nullptr;
      mHeader.mFirstFree = kNone;
      mHeader.mNumInUse = 0;
      // The free list runs N-1 .. 0, so the first obtain gets the last node.
      for (uint32 i = 0; i < kNodesPerSlab; i++) {
        mNodes[i].mMyIndex = uint16(i);
        mNodes[i].mNextFree = mHeader.mFirstFree;
        mHeader.mFirstFree = uint16(i);
      }
    }
    Node mNodes[kNodesPerSlab];
    SlabHeader mHeader;
  };

 public:
  /** The byte size of one slab block (at most SlabSize). */
  static constexpr uint32 kSlabBytes = uint32(sizeof(Slab));
  static_assert(sizeof(Slab) <= SlabSize, "ObjectPool: slab layout exceeds the slab size");

  explicit ObjectPool(uint32 spareLimit = kDefaultPoolSpareLimit)
      : mNumSpares(0), mSpareLimit(spareLimit), mFirstSlab(nullptr), mLastSlab(nullptr) {}

  ~ObjectPool() override {
    // First the calling thread's cached objects come back, and no thread gives any to this pool
    // from now on; those that other live threads still cache are marked and count as free.
    // Close also waits for a flush into this pool that an ending thread may be running.
    mCache.Close();
    Slab* slab = mFirstSlab;
    while (slab) {
      Slab* next = slab->mHeader.mNext;
      if (slab->mHeader.mNumInUse != 0 && slab->mHeader.mNumInUse != CountCachedNodes(slab))
        ReportSlabInUseAndStop(slab);
      delete slab;
      slab = next;
    }
    mFirstSlab = mLastSlab = nullptr;
  }

  /** A free object in its default state with this pool as its manager, or null (after the
   *  out-of-memory report) when no slab could be allocated. */
  T* ObtainObject() {
    Node* node = static_cast<Node*>(mCache.Pop());
    if (node == nullptr) {
      LightMutexGuard guard(mMutex);
      node = TakeFreeNode();
    }
    if (node == nullptr) {
      WarnOutOfMemory("util/ObjectPool", __LINE__);
      return nullptr;
    }
    node->mNextFree = kNone;
    node->mObject.SetManager(this);
    return &node->mObject;
  }

  /** Gives back an object this pool gave out; null is ignored. An object this pool did not give
   *  out (or one given back already) stops the process. */
  void ReleaseObject(T* object) {
    if (object == nullptr) return;
    ZORBEL_ASSERT(object->GetManager() == this, kForeignPoolObjectText);

    // The reset runs before the lock: resetting may release objects into other pools. An object
    // whose release costs more than the caller may spend in one call goes to the release worker.
    if constexpr (release_worker_detail::StatesReleaseCost<T>::value) {
      if (ReleaseWorker::TakesOver(object->GetReleaseCost(), *this, static_cast<RefCountable*>(object))) return;
      ReleaseWorker::InLine charged;
      ResetToDefaultObject(*object);
    } else {
      ResetToDefaultObject(*object);
    }
    object->SetManager(nullptr);

    Node* node = reinterpret_cast<Node*>(object);
    node->mNextFree = kInCache;
    if (mCache.Push(node)) return;
    void* one = node;
    GiveSpares(&one, 1);
  }

  RefCountable* ObtainUntypedObject() override { return ObtainObject(); }

  void RecycleObject(void* object) override {
    ReleaseObject(static_cast<T*>(static_cast<RefCountable*>(object)));
  }

  /** Frees every slab with no object in use; the calling thread's cached objects come back first
   *  (those cached by other threads keep their slabs). */
  uint32 FreeUnusedSlabs() override {
    mCache.GiveBackCallingThreadSpares();
    Slab* toFree = nullptr;  // chained through mNext
    uint32 numFreed = 0;
    {
      LightMutexGuard guard(mMutex);
      Slab* slab = mFirstSlab;
      while (slab) {
        Slab* next = slab->mHeader.mNext;
        if (slab->mHeader.mNumInUse == 0) {
          UnlinkSlab(slab);
          mNumSpares -= kNodesPerSlab;
          slab->mHeader.mNext = toFree;
          toFree = slab;
          numFreed++;
        }
        slab = next;
      }
    }
    while (toFree) {
      Slab* next = toFree->mHeader.mNext;
      delete toFree;
      toFree = next;
    }
    return numFreed * kNodesPerSlab;
  }

  void PrintStatistics() const override {
    uint32 numSlabs = 0, totalInUse = 0, lightest = 0, heaviest = 0;
    {
      LightMutexGuard guard(mMutex);
      for (const Slab* slab = mFirstSlab; slab; slab = slab->mHeader.mNext) {
        const uint32 inUse = slab->mHeader.mNumInUse;
        if (numSlabs == 0 || inUse < lightest) lightest = inUse;
        if (inUse > heaviest) heaviest = inUse;
        totalInUse += inUse;
        numSlabs++;
      }
    }
    const double loading = numSlabs ? 100.0 * totalInUse / (double(numSlabs) * kNodesPerSlab) : 0.0;
    std::printf(kPoolStatisticsFormat, typeid(T).name(), numSlabs, kNodesPerSlab, totalInUse,
                loading, numSlabs * kSlabBytes, lightest, heaviest, uint32(sizeof(T)));
  }

  // Both counts first take back the calling thread's cached objects, so that on one thread they
  // read as if there were no cache; objects that other threads cache count as in use.

  /** Number of free objects in all slabs. */
  uint32 GetNumSpareObjects() const {
    mCache.GiveBackCallingThreadSpares();
    LightMutexGuard guard(mMutex);
    return mNumSpares;
  }
  /** Number of slabs now allocated. */
  uint32 GetNumSlabs() const {
    mCache.GiveBackCallingThreadSpares();
    LightMutexGuard guard(mMutex);
    uint32 n = 0;
    for (const Slab* slab = mFirstSlab; slab; slab = slab->mHeader.mNext) n++;
    return n;
  }
  uint32 GetSpareLimit() const { return mSpareLimit; }

  /** Index (0 .. N-1) of an object of this pool within its slab. */
  static uint32 GetSlabIndexOf(const T* object) {
    return reinterpret_cast<const Node*>(object)->mMyIndex;
  }

 private:
  // ---- The thread caches' side: batches under one lock ----------------------------------------

  // Takes from the first slab only, so that a cache never makes a slab that the objects obtained
  // so far did not need: obtaining exactly a slab's worth leaves no stray spare in a cache.
  uint32 TakeSpares(void** items, uint32 maxCount) override {
    LightMutexGuard guard(mMutex);
    Node* first = TakeFreeNode();
    if (first == nullptr) return 0;
    // The rest of the batch, from the slab the first came from, in the order it would hand them out.
    Slab* slab = SlabOf(first);
    uint32 n = 1;
    Node* taken[ThreadSpareCache::kCapacity];
    taken[0] = first;
    while (n < maxCount && n < ThreadSpareCache::kCapacity && slab->mHeader.mFirstFree != kNone) {
      taken[n++] = TakeNode(slab);
      mNumSpares--;
    }
    if (slab->mHeader.mFirstFree == kNone && slab != mLastSlab) {
      UnlinkSlab(slab);
      LinkAtBack(slab);
    }
    for (uint32 i = 0; i < n; i++) {
      taken[i]->mNextFree = kInCache;
      items[n - 1 - i] = taken[i];  // the first taken is handed out first
    }
    return n;
  }

  void GiveSpares(void* const* items, uint32 count) override {
    Slab* toFree = nullptr;  // chained through mNext
    {
      LightMutexGuard guard(mMutex);
      for (uint32 i = 0; i < count; i++) {
        Slab* emptied = ReturnNode(static_cast<Node*>(items[i]));
        if (emptied) {
          emptied->mHeader.mNext = toFree;
          toFree = emptied;
        }
      }
    }
    while (toFree) {  // destroys the slabs' objects outside the lock
      Slab* next = toFree->mHeader.mNext;
      delete toFree;
      toFree = next;
    }
  }

  // ---- Slab bookkeeping, under the mutex --------------------------------------------------------

  static Slab* SlabOf(Node* node) { return reinterpret_cast<Slab*>(node - node->mMyIndex); }

  // A node off the first slab's free list (making a slab when none is free), or null when no slab
  // could be allocated.
  Node* TakeFreeNode() {
    Node* node = nullptr;
    Slab* slab = mFirstSlab;
    if (slab && slab->mHeader.mFirstFree != kNone) {
      node = TakeNode(slab);
      if (slab->mHeader.mFirstFree == kNone && slab != mLastSlab) {
        UnlinkSlab(slab);
        LinkAtBack(slab);
      }
    } else {
      slab = new (std::nothrow) Slab(this);
      if (slab) {
        node = TakeNode(slab);
        if (slab->mHeader.mFirstFree != kNone)
          LinkAtFront(slab);
        else
          LinkAtBack(slab);
        mNumSpares += kNodesPerSlab;
      }
    }
    if (node) mNumSpares--;
    return node;
  }

  // Puts a node back on its slab's free list (last freed, first reused). Answers the slab when it
  // became empty beyond the spare limit and was unlinked: the caller frees it outside the lock.
  Slab* ReturnNode(Node* node) {
    Slab* slab = SlabOf(node);
    node->mNextFree = slab->mHeader.mFirstFree;
    slab->mHeader.mFirstFree = node->mMyIndex;
    slab->mHeader.mNumInUse--;
    mNumSpares++;
    if (mNumSpares <= mSpareLimit + kNodesPerSlab || slab->mHeader.mNumInUse > 0) {
      if (slab != mFirstSlab) {
        UnlinkSlab(slab);
        LinkAtFront(slab);
      }
      return nullptr;
    }
    mNumSpares -= kNodesPerSlab;
    UnlinkSlab(slab);
    return slab;
  }

  static uint32 CountCachedNodes(const Slab* slab) {
    uint32 n = 0;
    for (uint32 i = 0; i < kNodesPerSlab; i++) n += (slab->mNodes[i].mNextFree == kInCache);
    return n;
  }

  static Node* TakeNode(Slab* slab) {
    Node* node = &slab->mNodes[slab->mHeader.mFirstFree];
    slab->mHeader.mFirstFree = node->mNextFree;
    slab->mHeader.mNumInUse++;
    node->mNextFree = kNone;
    return node;
  }

  void UnlinkSlab(Slab* slab) {
    Slab* prev = slab->mHeader.mPrev;
    Slab* next = slab->mHeader.mNext;
    if (prev)
      prev->mHeader.mNext = next;
    else
      mFirstSlab = next;
    if (next)
      next->mHeader.mPrev = prev;
    else
      mLastSlab = prev;
    slab->mHeader.mPrev = slab->mHeader.mNext = nullptr;
  }

  void LinkAtFront(Slab* slab) {
    slab->mHeader.mPrev = nullptr;
    slab->mHeader.mNext = mFirstSlab;
    if (mFirstSlab)
      mFirstSlab->mHeader.mPrev = slab;
    else
      mLastSlab = slab;
    mFirstSlab = slab;
  }

  void LinkAtBack(Slab* slab) {
    slab->mHeader.mNext = nullptr;
    slab->mHeader.mPrev = mLastSlab;
    if (mLastSlab)
      mLastSlab->mHeader.mNext = slab;
    else
      mFirstSlab = slab;
    mLastSlab = slab;
  }

  [[noreturn]] void ReportSlabInUseAndStop(const Slab* slab) const {
    const char* typeName = typeid(T).name();
    LogAtLevel("util/ObjectPool", __func__, __LINE__, ZORBEL_LOG_CRITICAL_ERROR, kPoolSlabInUseLogFormat,
               static_cast<const void*>(this), typeName, static_cast<const void*>(slab));
    std::printf(kPoolSlabInUsePrintFormat, static_cast<const void*>(slab),
                uint32(slab->mHeader.mNumInUse) - CountCachedNodes(slab));
    for (uint32 i = 0; i < kNodesPerSlab; i++) {
      if (slab->mNodes[i].mNextFree == kNone)
        std::printf(kPoolNodeInUsePrintFormat, i, kNodesPerSlab, typeName,
                    static_cast<const void*>(&slab->mNodes[i]));
    }
    std::fflush(stdout);
    AssertionFailed("util/ObjectPool", __func__, __LINE__, kPoolDestroyedInUseText);
  }

  // Guards the slab bookkeeping only, which calls out to nothing: a light mutex will do.
  LightMutex mMutex;
  uint32 mNumSpares;     // free objects in all slabs
  const uint32 mSpareLimit;
  Slab* mFirstSlab;      // slabs with free nodes come before full ones
  Slab* mLastSlab;
  // The calling thread's spares of this pool; on a line of its own, as the hot fields above are
  // written under the lock and the cache's fields are only read.
  alignas(64) ThreadSpareCache mCache{*this};
};

}  // namespace zorbel

#endif
