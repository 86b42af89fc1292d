// orvacommon::IControlPointValueSubscriber: what a control point value gateway tells its
// subscribers: changed values, the end of a delivery, replies to one-shot requests, connection
// changes and events. Every notice does nothing by default, so a subscriber overrides only what it
// uses.
//
// A subscriber registers with one gateway before it subscribes (ChangeGateway does both steps in
// the right order) and may be deleted while registered: the destructor unregisters it, which
// removes all its subscriptions. While it has no gateway its calls go to the process-wide null
// gateway (GetGateway), which answers "Unimplemented". Lives on the message thread only.
//
//   class LevelView : public IControlPointValueSubscriber {
//     void ControlPointValueUpdated(const ControlPointAddress& a, const ControlPointValue& v) override;
//   };
//   view.ChangeGateway(hub, false);
//   view.GetGateway()->AddMixerSubscription(SingleAddressSet(level), &view);
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_ICONTROLPOINTVALUESUBSCRIBER_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_ICONTROLPOINTVALUESUBSCRIBER_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/gateways/IUpdateGatewaySubscriber.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "util/String.h"

namespace orvacommon {

class IControlPointValueUpdateGateway;

class IControlPointValueSubscriber : public IUpdateGatewaySubscriber {
 public:
  IControlPointValueSubscriber() = default;
  /** Unregisters from the gateway when one is set, then clears the pointer. */
  ~IControlPointValueSubscriber() override;

  /** A subscribed control point changed, was delivered for the first time, or was cleared (the
   *  unset value, when the connection went down). */
  virtual void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value);
  /** The end of one delivery of updates: only for subscribers registered with batch endings (and
   *  for derived callback records that ask for one). */
  virtual void MixerUpdateBatchEnding();
  /** The reply to RequestControlPointValues with the caller's key; both sets null when the request
   *  was dropped because the connection went down. */
  virtual void RequestedControlPointValuesReceived(const zorbel::String& key,
                                                   const ConstControlPointAddressSetRef& addresses,
                                                   const ConstControlPointValueSetRef& values);
  /** The gateway's connection state changed; ask the gateway's IsConnected. */
  virtual void MixerGatewayConnectionStateChanged();
  /** An event whose name matches one of this subscriber's event patterns. */
  virtual void EventReceived(const zorbel::String& eventName);

  /** The gateway this subscriber is registered with, or null. */
  IControlPointValueUpdateGateway* GetRegisteredGateway() const;
  /** The registered gateway, or the process-wide null gateway when there is none: never null. */
  IControlPointValueUpdateGateway* GetGateway() const;
  /** Stores the pointer only, registering nowhere (for a gateway's Detach and for set-ups that
   *  register by other means). */
  void SetRegisteredGateway(IControlPointValueUpdateGateway* gateway);

  /** Moves this subscriber to gateway (null: to none). When gateway differs from the registered
   *  one: unregisters from the old one (if any), stores the new pointer and registers with it
   *  (unless null) with the given batch-ending choice. Nothing happens when it is the same. Add
   *  subscriptions only after this call. */
  void ChangeGateway(IControlPointValueUpdateGateway* gateway, bool wantsBatchEndings);
};

}  // namespace orvacommon

#endif
