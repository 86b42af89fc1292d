/*
 * Switches a holder between shared watchers in a fixed order: leave and drop the old one, find or
 * make the new one, join it, and only then store it. A set mWatcher therefore means a completed
 * Join, and a failure on the way leaves the holder following none.
 */
#include "automation/TrajectoryWatcherHolder.h"

#include <new>

namespace orvacommon {

using zorbel::int32;

TrajectoryWatcherHolder::TrajectoryWatcherHolder(IAutomationUpdateGateway* gateway, Registry* registry)
    : mRegistry(registry), mSegmentHint(0) {
  ChangeAutomationGateway(gateway);
}

TrajectoryWatcherHolder::~TrajectoryWatcherHolder() {
  SetTrajectoryIndex(-1);
  mWatcher.Reset();
}

int32 TrajectoryWatcherHolder::GetTrajectoryIndex() const {
  return mWatcher() ? static_cast<int32>(mWatcher()->GetTrajectoryNumber()) : -1;
}

void TrajectoryWatcherHolder::SetTrajectoryIndex(int32 n) {
  // Without a watcher, -1 returns here, while -5 differs from -1 and ends at the negative check
  // below.
  if (GetTrajectoryIndex() == n) return;
  if (mWatcher()) {
    mWatcher()->Leave(this);
    mWatcher.Reset();  // may be the last reference
  }
  if (n < 0) return;

  RefCountableTrajectoryWatcherRef watcher;
  if (const CachedWatcherRef* shared = mRegistry ? mRegistry->FindValue(n) : nullptr)
    watcher.SetRef(dynamic_cast<RefCountableTrajectoryWatcher*>((*shared)()));
  // Also reached when the registry's entry is of another type, since the cast then gives null.
  if (watcher() == nullptr) {
    RefCountableTrajectoryWatcher* made =
        new (std::nothrow) RefCountableTrajectoryWatcher(static_cast<zorbel::uint32>(n), GetRegisteredAutomationGateway());
    if (made == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return;
    }
    watcher.SetRef(made);
    // Without a place in the registry the watcher is this holder's alone (the table reports).
    if (mRegistry) (void)mRegistry->Put(n, CachedWatcherRef(made));
  }
  if (watcher()->Join(this).IsError()) {
    // Otherwise a watcher without holders would stay registered; one that others have joined must
    // remain.
    if (mRegistry && watcher()->GetHolders().IsEmpty()) (void)mRegistry->Remove(n);
    return;
  }
  mWatcher = watcher;
}

zorbel::uint64 TrajectoryWatcherHolder::GetTrajectoryDuration(zorbel::uint32 row) const {
  return mWatcher() ? mWatcher()->GetTrajectoryDuration(row) : 0;
}

void TrajectoryWatcherHolder::TrajectoryChanged() {}

}  // namespace orvacommon
