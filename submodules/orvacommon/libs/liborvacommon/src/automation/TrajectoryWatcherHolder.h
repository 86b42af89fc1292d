// orvacommon::TrajectoryWatcherHolder: links one callback record to the shared watcher of the
// trajectory it follows. The records that need a trajectory's path derive from it, point it at a
// trajectory number (SetTrajectoryIndex, when the row's trajectory id arrives), query the
// watcher through it, and override TrajectoryChanged, which the watcher calls at the end of an
// automation batch that changed the trajectory.
//
// All holders of one number share one RefCountableTrajectoryWatcher: the holder takes it from the
// value hub's registry, or makes it (on its own automation gateway) and enters it there. Without a
// registry each holder makes its own. The segment hint is the holder's own, so that each record's
// lookups in playback order move on from its previous segment by a step or two.
//
// The automation gateway (may be null) is registered with at construction, so that the gateway
// can clear the holder's pointer when it detaches; the destructor leaves the watcher, then the
// gateway. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_AUTOMATION_TRAJECTORYWATCHERHOLDER_H
#define ORVACOMMON_AUTOMATION_TRAJECTORYWATCHERHOLDER_H

#include "automation/IAutomationSubscriber.h"
#include "automation/RefCountableTrajectoryWatcher.h"
#include "controlpoints/gateways/CachedWatcher.h"
#include "util/Hashtable.h"

namespace orvacommon {

class TrajectoryWatcherHolder : public IAutomationSubscriber {
 public:
  /** Trajectory number to shared watcher: the value hub's registry (every entry a
   *  RefCountableTrajectoryWatcher). */
  typedef zorbel::Hashtable<zorbel::int32, CachedWatcherRef> Registry;

  /** gateway (lent, may be null) is registered with; registry (lent, may be null) is where the
   *  shared watchers are found and entered. Follows no trajectory. */
  TrajectoryWatcherHolder(IAutomationUpdateGateway* gateway, Registry* registry);
  /** Leaves the watcher, then the gateway. */
  ~TrajectoryWatcherHolder() override;

  /** Follows trajectory n: leaves the present watcher (unless it is n's already) and joins n's
   *  shared watcher, made when there is none yet. A negative n follows none. The holder is not
   *  told of the new watcher's contents: its owner recomputes after this call, and the watcher's
   *  next changed batch calls TrajectoryChanged. */
  void SetTrajectoryIndex(zorbel::int32 n);
  /** The number followed, -1 for none. */
  zorbel::int32 GetTrajectoryIndex() const;
  /** The watcher followed, or null. */
  RefCountableTrajectoryWatcher* GetWatcher() const { return mWatcher(); }
  /** The length of one pass of the trajectory in that time table (its last start); 0 without a
   *  watcher or nodes. */
  zorbel::uint64 GetTrajectoryDuration(zorbel::uint32 row) const;
  /** The segment the owner's lookups start from; the watcher's searches update it. */
  zorbel::uint32& GetSegmentHint() { return mSegmentHint; }

  /** The trajectory followed changed; nothing here. Records recompute at once. */
  virtual void TrajectoryChanged();

 private:
  RefCountableTrajectoryWatcherRef mWatcher;  // empty when following none
  Registry* mRegistry;                        // lent; may be null
  zorbel::uint32 mSegmentHint;
};

}  // namespace orvacommon

#endif
