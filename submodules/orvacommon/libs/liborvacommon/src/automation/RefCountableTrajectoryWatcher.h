// orvacommon::RefCountableTrajectoryWatcher: the shared form of a TrajectoryWatcher, the one that
// trajectory watcher holders join. All holders of one trajectory number share one such watcher,
// kept in the value hub's registry of trajectory watchers by that number; as a CachedWatcher the
// registry sees how many holders it has and when the last one left, and drops it a few seconds
// after that, so that a record that comes back to the trajectory soon finds the mirror filled.
//
// Made with new and deleted with its last reference (the registry's or a holder's); holders join
// and leave through Join and Leave, which keep the holder table and the registry's bookkeeping in
// step. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_AUTOMATION_REFCOUNTABLETRAJECTORYWATCHER_H
#define ORVACOMMON_AUTOMATION_REFCOUNTABLETRAJECTORYWATCHER_H

#include "automation/TrajectoryWatcher.h"
#include "controlpoints/gateways/CachedWatcher.h"

namespace orvacommon {

class RefCountableTrajectoryWatcher : public CachedWatcher, public TrajectoryWatcher {
 public:
  /** As TrajectoryWatcher (gateway null or the null gateway: nothing is subscribed). */
  RefCountableTrajectoryWatcher(zorbel::uint32 trajectoryNumber, IAutomationUpdateGateway* gateway);
  ~RefCountableTrajectoryWatcher() override;

  /** Enters the holder; "Out of Memory" (reported) when it cannot be entered. */
  zorbel::status_t Join(TrajectoryWatcherHolder* holder);
  /** Takes the holder out; the last one leaving records the time. Nothing for a holder not in. */
  void Leave(TrajectoryWatcherHolder* holder);

  /** Tells the holders; the watcher stays alive through the walk even when the last holder that
   *  keeps it leaves during its call. */
  void AutomationUpdateBatchEnding() override;
};

typedef zorbel::Ref<RefCountableTrajectoryWatcher> RefCountableTrajectoryWatcherRef;

}  // namespace orvacommon

#endif
