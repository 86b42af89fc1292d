#include "glue/IDiscoveryNotificationTarget.h"

#include "glue/CoreDiscoveryModule.h"

namespace orvacommon {

IDiscoveryNotificationTarget::IDiscoveryNotificationTarget(CoreDiscoveryModule* optModule) : mModule(nullptr) {
  SetDiscoveryModule(optModule);
}

IDiscoveryNotificationTarget::~IDiscoveryNotificationTarget() { SetDiscoveryModule(nullptr); }

void IDiscoveryNotificationTarget::SetDiscoveryModule(CoreDiscoveryModule* optModule) {
  if (optModule == mModule) return;
  if (mModule) (void)mModule->mTargets.Remove(this);
  mModule = optModule;
  if (mModule == nullptr) return;

  // The mark says that the known systems are still owed; bit 1 brings a dispatch that pays them
  // even when no update is waiting. (Copied in: the table's moving put would read the new entry's
  // uninitialised flag.)
  const bool owed = true;
  if (mModule->mTargets.Put(this, owed).IsOK())
    mModule->RequestEventBits(CoreDiscoveryModule::kEventUpdatesWaiting, 0);
}

}  // namespace orvacommon
