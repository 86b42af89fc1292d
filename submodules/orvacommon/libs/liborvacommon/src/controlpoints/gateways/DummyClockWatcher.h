// orvacommon::DummyClockWatcher: keeps the system time base, (System TimeBase), subscribed at a hub
// for as long as it lives. It wants nothing of the values it receives: holding the subscription
// keeps a system time base record in the hub, and so the hub registered as a clock user of its
// UDP multicast gateway, which then keeps receiving the multicast clock (the connection enables
// one while it runs over a wireless interface, where the clock would otherwise start late).
//
// Made and deleted by the hub (BasicControlPointValueUpdateGateway::SetClockWatcherEnabled);
// deleting it unregisters it, which removes the subscription. Lives on the message thread.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_DUMMYCLOCKWATCHER_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_DUMMYCLOCKWATCHER_H

#include "controlpoints/gateways/IControlPointValueSubscriber.h"

namespace orvacommon {

class IControlPointValueUpdateGateway;

class DummyClockWatcher : public IControlPointValueSubscriber {
 public:
  /** The error line logged when the subscription is refused (the watcher stays all the same). */
  static constexpr const char* kSubscribeFailedFormat = "ClockWatcher:  Couldn't subscribe to system timebase! [%s]\n";

  /** Registers with gateway (without batch endings) and subscribes the system time base there. */
  explicit DummyClockWatcher(IControlPointValueUpdateGateway* gateway);
  ~DummyClockWatcher() override = default;

  /** The answer to the subscription. */
  zorbel::status_t GetSubscriptionStatus() const { return mSubscriptionStatus; }

 private:
  zorbel::status_t mSubscriptionStatus;
};

}  // namespace orvacommon

#endif
