// orvacommon::IControlPointValueUpdateGateway: the control point value gateway. Up operations
// travel towards the server (subscribe, write, request, events), down operations towards the
// subscribers (values, request replies, events, connection notices); a few are local queries, and
// the last four wire a gateway into its stack.
//
// Address and value sets are passed by reference for the duration of a call (callers build small
// ones on the stack), or as counted references where the callee may keep them. A subscriber must be
// registered (RegisterSubscriber) before it subscribes; unregistering removes everything it holds.
//
// Implementations: ProxyControlPointValueUpdateGateway (forwards everything), the hub
// BasicControlPointValueUpdateGateway, the network end and the UDP multicast gateway. Lives on the
// message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_ICONTROLPOINTVALUEUPDATEGATEWAY_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_ICONTROLPOINTVALUEUPDATEGATEWAY_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/gateways/IUpdateGateway.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "message/Message.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class IControlPointValueSubscriber;
class IControlPointValueUpdateGateway;

/** Bits of the flags word of SetControlPointValues that the gateways act on. The word travels up
 *  the stack unchanged, and the bits no gateway acts on reach the system as they are. */
enum : zorbel::uint32 {
  /** The write goes on towards the server but is not stored in the local records. */
  CPV_WRITE_FLAG_NO_LOCAL_APPLY = 0x2,
  /** The network end sends the writes it holds back first, then this write at once. */
  CPV_WRITE_FLAG_AFTER_PENDING_WRITES = 0x800,
  /** The records' write hooks are not asked: every pair goes on to the server. */
  CPV_WRITE_FLAG_NO_WRITE_HOOKS = 0x2000,
  /** Straight to the server: no change group, no write hooks, no local application; the network
   *  end sends it at once, ahead of the writes it holds back. */
  CPV_WRITE_FLAG_STRAIGHT_UPSTREAM = 0x8000,
};

/** How a stack holds its gateways; a reference may be non-counting (for the null gateway, or for a
 *  gateway embedded in its owner). */
typedef zorbel::Ref<IControlPointValueUpdateGateway> ControlPointValueUpdateGatewayRef;

class IControlPointValueUpdateGateway : public IUpdateGateway {
 public:
  IControlPointValueUpdateGateway() = default;
  ~IControlPointValueUpdateGateway() override = default;

  // ======== Up: subscriptions

  /** The subscriber wants the values of these control points; a value already held is delivered
   *  before the call returns. */
  virtual zorbel::status_t AddMixerSubscription(const IControlPointAddressSet& addresses,
                                                IControlPointValueSubscriber* subscriber) = 0;
  /** Undoes one AddMixerSubscription per address. */
  virtual zorbel::status_t RemoveMixerSubscription(const IControlPointAddressSet& addresses,
                                                   IControlPointValueSubscriber* subscriber) = 0;
  /** All subscriptions of one subscriber, or of everyone when subscriber is null. */
  virtual zorbel::status_t RemoveAllMixerSubscriptions(IControlPointValueSubscriber* subscriber) = 0;

  // ======== Up: writes

  /** Writes values[i] to addresses[i]; writer (may be null) is left out of the notices the write
   *  causes. flags is a word of write flags that gateways may read and change. */
  virtual zorbel::status_t SetControlPointValues(const IControlPointAddressSet& addresses,
                                                 const IControlPointValueSet& values,
                                                 IControlPointValueSubscriber* writer, zorbel::uint32& flags) = 0;
  /** A relative change by deltas, clamped to the minimums and maximums (each may be null). */
  virtual zorbel::status_t AdjustControlPointValues(const IControlPointAddressSet& addresses,
                                                    const IControlPointValueSet& deltas,
                                                    const IControlPointValueSet* minimums,
                                                    const IControlPointValueSet* maximums,
                                                    IControlPointValueSubscriber* writer) = 0;

  // ======== Up: one-shot requests

  /** Reads the addresses once; the reply reaches the subscriber's RequestedControlPointValuesReceived
   *  with the same key. */
  virtual zorbel::status_t RequestControlPointValues(const zorbel::String& key,
                                                     const ConstControlPointAddressSetRef& addresses,
                                                     zorbel::uint32& flags,
                                                     IControlPointValueSubscriber* subscriber) = 0;
  /** Forgets a pending request. */
  virtual zorbel::status_t CancelControlPointValuesRequest(const zorbel::String& key,
                                                           IControlPointValueSubscriber* subscriber) = 0;

  // ======== Up: address-set pairs and events

  /** Hands a pair of address sets to the server. */
  virtual zorbel::status_t SendAddressSetPair(const ConstControlPointAddressSetRef& first,
                                              const ConstControlPointAddressSetRef& second) = 0;
  /** Sends a named event to the server. */
  virtual zorbel::status_t SendEvent(const zorbel::String& eventName) = 0;
  /** The subscriber wants events whose names match the pattern. */
  virtual zorbel::status_t AddEventSubscription(const zorbel::String& pattern,
                                                IControlPointValueSubscriber* subscriber) = 0;
  virtual zorbel::status_t RemoveEventSubscription(const zorbel::String& pattern,
                                                   IControlPointValueSubscriber* subscriber) = 0;
  /** All event patterns of one subscriber, or of everyone when null. */
  virtual zorbel::status_t RemoveAllEventSubscriptions(IControlPointValueSubscriber* subscriber) = 0;

  // ======== Down

  /** Values that arrived from the server (values[i] belongs to addresses[i]). */
  virtual void DeliverControlPointValues(const ConstControlPointAddressSetRef& addresses,
                                         const ConstControlPointValueSetRef& values) = 0;
  /** Events that arrived from the server. */
  virtual void DeliverEvents(const zorbel::ConstMessageRef& events) = 0;
  /** The reply to a request. */
  virtual void DeliverRequestedControlPointValues(const zorbel::String& key,
                                                  const ConstControlPointAddressSetRef& addresses,
                                                  const ConstControlPointValueSetRef& values) = 0;
  /** The server side went away. */
  virtual void NotifyUpstreamDisconnected() = 0;
  /** The server side is reachable. */
  virtual void NotifyUpstreamConnected() = 0;

  // ======== Local queries

  /** A subscriber's write is being applied right now. */
  virtual bool IsApplyingSubscriberWrite() const = 0;
  /** The latest value held for the address (possibly unset), or null when nobody holds it. */
  virtual const ControlPointValue* GetCachedControlPointValue(const ControlPointAddress& address) const = 0;
  /** Whether the held value of the address changes with time at the given time. */
  virtual bool IsControlPointValueTimeVarying(const ControlPointAddress& address, zorbel::int64 time) const = 0;
  virtual bool IsSubscriberRegistered(const IControlPointValueSubscriber* subscriber) const = 0;
  /** The system's time base now, in nanoseconds; 0 when nothing is known. */
  virtual zorbel::int64 GetSystemTimeBaseNanos() const = 0;

  // ======== Registration and wiring

  /** A subscriber must be registered before it subscribes. wantsBatchEndings asks for one
   *  MixerUpdateBatchEnding after each delivery that brought it values. */
  virtual void RegisterSubscriber(IControlPointValueSubscriber* subscriber, bool wantsBatchEndings) = 0;
  /** Removes all its subscriptions, requests and event patterns, then its registration. */
  virtual void UnregisterSubscriber(IControlPointValueSubscriber* subscriber) = 0;
  /** The gateway towards the server. */
  virtual void SetUpstreamGateway(const ControlPointValueUpdateGatewayRef& gateway) = 0;
  /** The gateway towards the subscribers. */
  virtual void SetDownstreamGateway(const ControlPointValueUpdateGatewayRef& gateway) = 0;
};

}  // namespace orvacommon

#endif
