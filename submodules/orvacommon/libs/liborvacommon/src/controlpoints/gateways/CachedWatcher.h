// orvacommon::CachedWatcher: what a hub's watcher cache sees of a shared watcher (a map,
// trajectory or deck watcher that several callback records follow): a reference count and the time
// at which its last holder left. Holders call HolderJoined and HolderLeft; the hub's housekeeping
// drops a map or trajectory watcher from its cache some seconds after its last holder left, so that
// a record that comes back to the same map soon reuses the loaded watcher.
//
// A new watcher counts as left at its construction, so one that never gets a holder is aged like
// any other. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_CACHEDWATCHER_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_CACHEDWATCHER_H

#include "support/ZorbelSupport.h"
#include "util/RefCount.h"

namespace orvacommon {

class CachedWatcher : public zorbel::RefCountable {
 public:
  CachedWatcher();
  ~CachedWatcher() override;

  void HolderJoined();
  /** The last holder leaving records the run-time clock. */
  void HolderLeft();

  zorbel::uint32 GetNumHolders() const { return mNumHolders; }
  /** Run-time microseconds at which the last holder left; zorbel::kNever while it has holders. */
  zorbel::uint64 GetLastHolderLeftTime() const { return mLastHolderLeftTime; }

 private:
  zorbel::uint32 mNumHolders;
  zorbel::uint64 mLastHolderLeftTime;
};

typedef zorbel::Ref<CachedWatcher> CachedWatcherRef;

}  // namespace orvacommon

#endif
