/*
 * Subscribes the object being constructed to the hub's time base address and keeps the answer for
 * later queries.
 */
#include "controlpoints/gateways/DummyClockWatcher.h"

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "syslog/SysLog.h"

namespace orvacommon {

DummyClockWatcher::DummyClockWatcher(IControlPointValueUpdateGateway* gateway) {
  // Has to precede the subscription, which is made through GetGateway().
  ChangeGateway(gateway, false);
  mSubscriptionStatus = GetGateway()->AddMixerSubscription(
      SingleAddressSet(BasicControlPointValueUpdateGateway::GetTimeBaseAddress()), this);
  // A constructor returns no status, so a refusal is logged here and stays readable through
  // GetSubscriptionStatus.
  if (mSubscriptionStatus.IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kSubscribeFailedFormat, mSubscriptionStatus.GetText());
  }
}

}  // namespace orvacommon
