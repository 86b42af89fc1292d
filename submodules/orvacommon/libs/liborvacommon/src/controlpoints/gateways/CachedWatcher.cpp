#include "controlpoints/gateways/CachedWatcher.h"

#include "system/TimeUtilityFunctions.h"

namespace orvacommon {

CachedWatcher::CachedWatcher() : mNumHolders(0), mLastHolderLeftTime(zorbel::GetRunTimeMicros()) {}

CachedWatcher::~CachedWatcher() = default;

void CachedWatcher::HolderJoined() {
  ++mNumHolders;
  mLastHolderLeftTime = zorbel::kNever;
}

void CachedWatcher::HolderLeft() {
  if (mNumHolders == 0) return;  // an unbalanced leave must not make a held watcher look idle
  if (--mNumHolders == 0) mLastHolderLeftTime = zorbel::GetRunTimeMicros();
}

}  // namespace orvacommon
