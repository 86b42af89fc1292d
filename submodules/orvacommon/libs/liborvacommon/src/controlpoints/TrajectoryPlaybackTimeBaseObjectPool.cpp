#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"

#include "util/DefaultObject.h"

namespace orvacommon {

namespace {

// Built when the library loads, before any value can be read.
TrajectoryPlaybackTimeBaseObjectPool gTimeBasePool;

}  // namespace

TrajectoryPlaybackTimeBaseObjectPool::TrajectoryPlaybackTimeBaseObjectPool() {
  // Emptying the table and taking objects back assign these defaults to the vacated entries and
  // objects, also while the pool is destroyed at unload. Built here, they are destroyed after the
  // pool; built later on first use they would be gone before it.
  (void)zorbel::GetDefaultObject<TrajectoryPlaybackTimeBase>();
  (void)zorbel::GetDefaultObject<ConstTrajectoryPlaybackTimeBaseRef>();
}

TrajectoryPlaybackTimeBaseObjectPool::~TrajectoryPlaybackTimeBaseObjectPool() { ClearInterningTable(); }

void TrajectoryPlaybackTimeBaseObjectPool::ClearInterningTable() {
  // The references are dropped outside the interning mutex: the table is swapped out under it.
  zorbel::Hashtable<TrajectoryPlaybackTimeBase, ConstTrajectoryPlaybackTimeBaseRef> old;
  {
    zorbel::MutexGuard guard(mInterningMutex);
    old.SwapContents(mInterned, false);
  }
  old.Clear(true);
}

ConstTrajectoryPlaybackTimeBaseRef TrajectoryPlaybackTimeBaseObjectPool::ObtainSharedTimeBase(
    const TrajectoryPlaybackTimeBase& source) {
  zorbel::MutexGuard guard(mInterningMutex);
  if (const ConstTrajectoryPlaybackTimeBaseRef* found = mInterned.FindValue(source)) {
    const ConstTrajectoryPlaybackTimeBaseRef ret = *found;
    if (!(*mInterned.GetFirstKey() == source)) (void)mInterned.MoveToFront(source);
    return ret;
  }

  TrajectoryPlaybackTimeBase* fresh = ObtainObject();  // reports its own allocation failure
  if (fresh == nullptr) return ConstTrajectoryPlaybackTimeBaseRef();
  ConstTrajectoryPlaybackTimeBaseRef ret(fresh);
  *fresh = source;  // every field, absRate included; the pool's bookkeeping stays

  // A time base holding a NaN equals nothing, itself included: as a key it could never be found,
  // moved or removed again (eviction would spin on it for ever). It is handed out unshared.
  if (!(source == source)) return ret;

  while (mInterned.GetCount() >= kMaxInternedTimeBases) {
    const TrajectoryPlaybackTimeBase last = *mInterned.GetLastKey();
    (void)mInterned.Remove(last);
  }
  // A table that cannot grow still hands out the object, just unshared.
  (void)mInterned.Put(source, ret);
  return ret;
}

zorbel::uint32 TrajectoryPlaybackTimeBaseObjectPool::FreeUnusedSlabs() {
  ClearInterningTable();
  return zorbel::ObjectPool<TrajectoryPlaybackTimeBase>::FreeUnusedSlabs();
}

zorbel::uint32 TrajectoryPlaybackTimeBaseObjectPool::GetNumInternedTimeBases() const {
  zorbel::MutexGuard guard(mInterningMutex);
  return mInterned.GetCount();
}

TrajectoryPlaybackTimeBaseObjectPool& GetTrajectoryPlaybackTimeBasePool() { return gTimeBasePool; }

ConstTrajectoryPlaybackTimeBaseRef GetTrajectoryPlaybackTimeBaseFromPool(const TrajectoryPlaybackTimeBase& source) {
  return gTimeBasePool.ObtainSharedTimeBase(source);
}

}  // namespace orvacommon
