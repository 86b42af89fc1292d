// orvacommon::TrajectoryPlaybackTimeBaseObjectPool: the pool of time bases with its interning
// table, so that equal time bases share one pooled object.
//
// One process-wide instance lives from library load to unload (GetTrajectoryPlaybackTimeBasePool).
// Any thread may intern: the table is guarded by the pool's own interning mutex for the whole
// lookup-or-insert, and the slab mutex is taken inside it when a new object is needed, so the
// order is always interning mutex, then slab mutex.
//
// The table holds at most 50 entries and its order is the recency order: an entry found again
// moves to the front, a new one is appended at the end, and when room is needed the last entry
// goes. A new entry is thus the first to leave unless it is asked for again before the next new
// one arrives: time bases seen once (a point moving through many states) cannot push out the few
// that recur (held points).
#ifndef ORVACOMMON_CONTROLPOINTS_TRAJECTORYPLAYBACKTIMEBASEOBJECTPOOL_H
#define ORVACOMMON_CONTROLPOINTS_TRAJECTORYPLAYBACKTIMEBASEOBJECTPOOL_H

#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "system/Mutex.h"
#include "util/Hashtable.h"
#include "util/ObjectPool.h"

namespace orvacommon {

class TrajectoryPlaybackTimeBaseObjectPool : public zorbel::ObjectPool<TrajectoryPlaybackTimeBase> {
 public:
  /** Most entries the interning table keeps. */
  static constexpr zorbel::uint32 kMaxInternedTimeBases = 50;

  TrajectoryPlaybackTimeBaseObjectPool();
  /** Empties the interning table first, so that its objects are back before the slabs go. */
  ~TrajectoryPlaybackTimeBaseObjectPool() override;

  /** A counted reference to the pooled time base equal to source (every field copied, absRate
   *  included, when it is new); null when memory ran out, and then the table is unchanged. A time
   *  base that is not equal to itself (a NaN field) gets an object of its own, never interned. */
  ConstTrajectoryPlaybackTimeBaseRef ObtainSharedTimeBase(const TrajectoryPlaybackTimeBase& source);

  /** Empties the interning table, then frees the slabs that hold no object. */
  zorbel::uint32 FreeUnusedSlabs() override;

  /** Number of entries now in the interning table. */
  zorbel::uint32 GetNumInternedTimeBases() const;

 private:
  void ClearInterningTable();

  zorbel::Mutex mInterningMutex;
  zorbel::Hashtable<TrajectoryPlaybackTimeBase, ConstTrajectoryPlaybackTimeBaseRef> mInterned;
};

/** The process-wide pool. */
TrajectoryPlaybackTimeBaseObjectPool& GetTrajectoryPlaybackTimeBasePool();

}  // namespace orvacommon

#endif
