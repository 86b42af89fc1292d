// The hub's metering route: the meter geometry decides whether metered control points come from a
// shared UDP multicast gateway or from the server, and SetMeterGeometry moves their subscriptions
// between the two; the hub's place among that gateway's clock users; and the clock watcher.
#include <new>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"

namespace orvacommon {

const ControlPointAddress& BasicControlPointValueUpdateGateway::GetMeterFaultAddress() {
  static const ControlPointAddress sAddress(CPK_System, CPK_Meter, CPK_Fault);
  return sAddress;
}

bool BasicControlPointValueUpdateGateway::NamesStream(const MeterGeometry& geometry) {
  const zorbel::IPAddressAndPort& target = geometry.GetMulticastTarget();
  return target.GetIPAddress() != zorbel::kInvalidIPAddress && target.GetPort() != 0;
}

const MeterGeometry& BasicControlPointValueUpdateGateway::GetMeterGeometry() const {
  static const MeterGeometry sEmptyGeometry;
  if (mUDPGatewayRegistry == nullptr || !IsUDPGatewayAttached()) return sEmptyGeometry;
  const MeterGeometry* geometry = mUDPGatewayRegistry->GetGeometry(GetUDPGateway());
  return geometry ? *geometry : sEmptyGeometry;
}

bool BasicControlPointValueUpdateGateway::IsUDPMeteringPanicked() const {
  return mUDPGatewayRegistry != nullptr && IsUDPGatewayAttached() &&
         mUDPGatewayRegistry->IsMeteringPanicked(GetUDPGateway());
}

void BasicControlPointValueUpdateGateway::UpdateClockRegistration() {
  if (mUDPGatewayRegistry == nullptr || !IsUDPGatewayAttached()) return;
  mUDPGatewayRegistry->SetClockUser(GetUDPGateway(), GetMeteringFace(), mSystemTimeBaseRecordCount != 0);
}

void BasicControlPointValueUpdateGateway::ForgetTimeBaseSample() {
  mTimeBaseRequestTimeMicros = 0;
  mLastTimeBaseSampleNanos = INT64_MAX;
  mLastTimeBaseSampleArrivalMicros = -1;
}

void BasicControlPointValueUpdateGateway::SetMeterGeometry(const MeterGeometry& geometry, bool meterOverTCP,
                                                           IMulticastUDPSocketProvider* provider) {
  if (geometry == GetMeterGeometry() && meterOverTCP == mMeterOverTCP) return;
  // A route is the multicast stream when one is named and metering over TCP is off; otherwise the
  // metered addresses go to the server.
  const bool oldRouteIsStream = !mMeterOverTCP && NamesStream(GetMeterGeometry());
  const bool newRouteIsStream = !meterOverTCP && NamesStream(geometry);

  // Off the old route: the values it brought are cleared first, since the new route brings them.
  if (oldRouteIsStream) ClearHeldValues(true);
  (void)ResubscribeRecords(oldRouteIsStream ? GetUDPGateway() : GetUpstreamGateway(), false, true);

  bool droppedUDPGateway = false;
  if (NamesStream(geometry)) {
    // Attached whatever meter-over-TCP says: the gateway still carries the panic state and the
    // clock.
    const ControlPointValueUpdateGatewayRef gateway =
        mUDPGatewayRegistry ? mUDPGatewayRegistry->GetGatewayForGeometry(geometry, provider)
                            : ControlPointValueUpdateGatewayRef();
    if (gateway() != IControlPointValueSubscriber::GetRegisteredGateway()) SetUDPGateway(gateway);
    if (gateway()) (void)gateway()->AddMixerSubscription(SingleAddressSet(GetMeterFaultAddress()), GetMeteringFace());
    UpdateClockRegistration();
    ForgetTimeBaseSample();  // the multicast clock takes over
  } else {
    SetUDPGateway(ControlPointValueUpdateGatewayRef());
    if (mUDPGatewayRegistry) mUDPGatewayRegistry->PurgeUnusedGateways();
    droppedUDPGateway = true;
  }
  mMeterOverTCP = meterOverTCP;

  // Onto the new route: the multicast stream only when a gateway could be had for it.
  const bool onStream = newRouteIsStream && NamesStream(GetMeterGeometry());
  if (onStream) ClearHeldValues(true);
  (void)ResubscribeRecords(onStream ? GetUDPGateway() : GetUpstreamGateway(), true, true);
  if (mUDPGatewayRegistry) mUDPGatewayRegistry->PurgeUnusedGateways();
  if (droppedUDPGateway) RequestSystemTimeBase();
}

// ======== The clock watcher

void BasicControlPointValueUpdateGateway::SetClockWatcherEnabled(bool enable) {
  if (enable == (mClockWatcher != nullptr)) return;
  if (!enable) {
    mClockWatcher.reset();  // unregisters, which removes its subscription
    return;
  }
  // A refused subscription is logged by the watcher, which stays.
  mClockWatcher.reset(new (std::nothrow) DummyClockWatcher(this));
  if (mClockWatcher == nullptr) ZWARN_OUT_OF_MEMORY;
}

}  // namespace orvacommon
