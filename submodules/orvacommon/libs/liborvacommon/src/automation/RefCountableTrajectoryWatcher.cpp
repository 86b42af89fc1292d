/*
 * Couples the holder table of TrajectoryWatcher to the holder count of CachedWatcher, so that a
 * holder is counted once however often it joins or leaves.
 */
#include "automation/RefCountableTrajectoryWatcher.h"

namespace orvacommon {

RefCountableTrajectoryWatcher::RefCountableTrajectoryWatcher(zorbel::uint32 trajectoryNumber,
                                                             IAutomationUpdateGateway* gateway)
    : TrajectoryWatcher(trajectoryNumber, gateway) {}

RefCountableTrajectoryWatcher::~RefCountableTrajectoryWatcher() = default;

zorbel::status_t RefCountableTrajectoryWatcher::Join(TrajectoryWatcherHolder* holder) {
  // A second HolderJoined for the same holder would never be matched, since Leave counts down only
  // when RemoveHolder finds it.
  if (GetHolders().ContainsKey(holder)) return zorbel::kOK;
  ZRETURN_ON_ERROR(AddHolder(holder));
  HolderJoined();
  return zorbel::kOK;
}

void RefCountableTrajectoryWatcher::Leave(TrajectoryWatcherHolder* holder) {
  if (RemoveHolder(holder)) HolderLeft();
}

void RefCountableTrajectoryWatcher::AutomationUpdateBatchEnding() {
  // Only a counted watcher can be kept: one that nobody counts is its owner's to destroy.
  const RefCountableTrajectoryWatcherRef keepAlive(this, GetRefCount() > 0);
  TrajectoryWatcher::AutomationUpdateBatchEnding();
}

}  // namespace orvacommon
