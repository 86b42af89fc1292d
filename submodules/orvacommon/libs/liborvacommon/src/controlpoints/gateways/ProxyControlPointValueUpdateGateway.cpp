/*
 * Passes the operations of a gateway stack on to a neighbour: requests, undo groups, queries and
 * subscriber registration go to the upstream, while deliveries, connection notices and update
 * batches go to the downstream. A subclass overrides what it handles itself and inherits the
 * pass-through for the rest. Without an upstream, status operations answer the status given at
 * construction, queries answer false, null or 0, and void calls do nothing. Without a downstream,
 * deliveries and notices are dropped. Either neighbour can be exchanged later through the setters,
 * which share one helper for the reference counting.
 */
#include "controlpoints/gateways/ProxyControlPointValueUpdateGateway.h"

namespace orvacommon {

using zorbel::status_t;

// unsetStatus is answered only while there is no upstream; an upstream's own error passes through
// unchanged. The downstream is not given here: it is attached through SetDownstreamGateway, and
// until then nothing is delivered.
ProxyControlPointValueUpdateGateway::ProxyControlPointValueUpdateGateway(
    const ControlPointValueUpdateGatewayRef& upstream, status_t unsetStatus)
    : mUpstream(upstream), mUnsetStatus(unsetStatus) {}

// The explicit resets fix the release order, downstream before upstream, whatever order the
// members are declared in.
ProxyControlPointValueUpdateGateway::~ProxyControlPointValueUpdateGateway() {
  mDownstream.Reset();
  mUpstream.Reset();
}

// ======== IUpdateGateway

void ProxyControlPointValueUpdateGateway::BeginUndoGroup(const char* title) {
  if (mUpstream()) mUpstream()->BeginUndoGroup(title);
}

// Goes to the upstream attached at this moment. Keep the same upstream while a group is open, or
// the old one is left with an unmatched begin and the new one gets an unmatched end.
void ProxyControlPointValueUpdateGateway::EndUndoGroup(const char* title) {
  if (mUpstream()) mUpstream()->EndUndoGroup(title);
}

status_t ProxyControlPointValueUpdateGateway::SendServerMessage(const zorbel::MessageRef& message,
                                                                IUpdateGatewaySubscriber* subscriber) {
  return mUpstream() ? mUpstream()->SendServerMessage(message, subscriber) : mUnsetStatus;
}

// The base class opens its batch before the downstream does, and EndUpdateBatch closes them in
// reverse, so the batches nest. With A above B the order is: A begins, B begins, B ends, A ends.
void ProxyControlPointValueUpdateGateway::BeginUpdateBatch() {
  IUpdateGateway::BeginUpdateBatch();
  if (mDownstream()) mDownstream()->BeginUpdateBatch();
}

void ProxyControlPointValueUpdateGateway::EndUpdateBatch() {
  // Downstream first, so that whatever it does at the end of its batch still happens inside this
  // gateway's own batch.
  if (mDownstream()) mDownstream()->EndUpdateBatch();
  IUpdateGateway::EndUpdateBatch();
}

// Travels up only; this method itself changes neither of the two references held here.
void ProxyControlPointValueUpdateGateway::Detach() {
  if (mUpstream()) mUpstream()->Detach();
}

// Asked of the upstream on each call, with no copy kept here, so the answer comes from the nearest
// gateway above that overrides this, as NetworkControlPointValueUpdateGateway does.
bool ProxyControlPointValueUpdateGateway::IsConnected() const { return mUpstream() && mUpstream()->IsConnected(); }

// ======== Up operations

status_t ProxyControlPointValueUpdateGateway::AddMixerSubscription(const IControlPointAddressSet& addresses,
                                                                   IControlPointValueSubscriber* subscriber) {
  return mUpstream() ? mUpstream()->AddMixerSubscription(addresses, subscriber) : mUnsetStatus;
}

status_t ProxyControlPointValueUpdateGateway::RemoveMixerSubscription(const IControlPointAddressSet& addresses,
                                                                      IControlPointValueSubscriber* subscriber) {
  return mUpstream() ? mUpstream()->RemoveMixerSubscription(addresses, subscriber) : mUnsetStatus;
}

status_t ProxyControlPointValueUpdateGateway::RemoveAllMixerSubscriptions(IControlPointValueSubscriber* subscriber) {
  return mUpstream() ? mUpstream()->RemoveAllMixerSubscriptions(subscriber) : mUnsetStatus;
}

// flags is passed by reference, so a change made by the upstream reaches the caller; without an
// upstream it keeps the caller's value.
status_t ProxyControlPointValueUpdateGateway::SetControlPointValues(const IControlPointAddressSet& addresses,
                                                                    const IControlPointValueSet& values,
                                                                    IControlPointValueSubscriber* writer,
                                                                    zorbel::uint32& flags) {
  return mUpstream() ? mUpstream()->SetControlPointValues(addresses, values, writer, flags) : mUnsetStatus;
}

// minimums and maximums may be null and are handed on as they are, never dereferenced here.
status_t ProxyControlPointValueUpdateGateway::AdjustControlPointValues(
    const IControlPointAddressSet& addresses, const IControlPointValueSet& deltas, const IControlPointValueSet* minimums,
    const IControlPointValueSet* maximums, IControlPointValueSubscriber* writer) {
  return mUpstream() ? mUpstream()->AdjustControlPointValues(addresses, deltas, minimums, maximums, writer)
                     : mUnsetStatus;
}

// The key goes up unread, and the reply comes back down with a key through
// DeliverRequestedControlPointValues. As with writes, flags is changed only by an upstream.
status_t ProxyControlPointValueUpdateGateway::RequestControlPointValues(const zorbel::String& key,
                                                                        const ConstControlPointAddressSetRef& addresses,
                                                                        zorbel::uint32& flags,
                                                                        IControlPointValueSubscriber* subscriber) {
  return mUpstream() ? mUpstream()->RequestControlPointValues(key, addresses, flags, subscriber) : mUnsetStatus;
}

status_t ProxyControlPointValueUpdateGateway::CancelControlPointValuesRequest(const zorbel::String& key,
                                                                              IControlPointValueSubscriber* subscriber) {
  return mUpstream() ? mUpstream()->CancelControlPointValuesRequest(key, subscriber) : mUnsetStatus;
}

status_t ProxyControlPointValueUpdateGateway::SendAddressSetPair(const ConstControlPointAddressSetRef& first,
                                                                 const ConstControlPointAddressSetRef& second) {
  return mUpstream() ? mUpstream()->SendAddressSetPair(first, second) : mUnsetStatus;
}

status_t ProxyControlPointValueUpdateGateway::SendEvent(const zorbel::String& eventName) {
  return mUpstream() ? mUpstream()->SendEvent(eventName) : mUnsetStatus;
}

status_t ProxyControlPointValueUpdateGateway::AddEventSubscription(const zorbel::String& pattern,
                                                                   IControlPointValueSubscriber* subscriber) {
  return mUpstream() ? mUpstream()->AddEventSubscription(pattern, subscriber) : mUnsetStatus;
}

status_t ProxyControlPointValueUpdateGateway::RemoveEventSubscription(const zorbel::String& pattern,
                                                                      IControlPointValueSubscriber* subscriber) {
  return mUpstream() ? mUpstream()->RemoveEventSubscription(pattern, subscriber) : mUnsetStatus;
}

status_t ProxyControlPointValueUpdateGateway::RemoveAllEventSubscriptions(IControlPointValueSubscriber* subscriber) {
  return mUpstream() ? mUpstream()->RemoveAllEventSubscriptions(subscriber) : mUnsetStatus;
}

// ======== Down operations

void ProxyControlPointValueUpdateGateway::DeliverControlPointValues(const ConstControlPointAddressSetRef& addresses,
                                                                    const ConstControlPointValueSetRef& values) {
  if (mDownstream()) mDownstream()->DeliverControlPointValues(addresses, values);
}

void ProxyControlPointValueUpdateGateway::DeliverEvents(const zorbel::ConstMessageRef& events) {
  if (mDownstream()) mDownstream()->DeliverEvents(events);
}

void ProxyControlPointValueUpdateGateway::DeliverRequestedControlPointValues(
    const zorbel::String& key, const ConstControlPointAddressSetRef& addresses, const ConstControlPointValueSetRef& values) {
  if (mDownstream()) mDownstream()->DeliverRequestedControlPointValues(key, addresses, values);
}

// Nothing is recorded here, so a downstream attached after a notice does not get it again; it can
// ask IsConnected instead.
void ProxyControlPointValueUpdateGateway::NotifyUpstreamDisconnected() {
  if (mDownstream()) mDownstream()->NotifyUpstreamDisconnected();
}

void ProxyControlPointValueUpdateGateway::NotifyUpstreamConnected() {
  if (mDownstream()) mDownstream()->NotifyUpstreamConnected();
}

// ======== Local queries

bool ProxyControlPointValueUpdateGateway::IsApplyingSubscriberWrite() const {
  return mUpstream() && mUpstream()->IsApplyingSubscriberWrite();
}

// Null can mean that there is no upstream or that the upstream itself answered null; the caller
// cannot tell which.
const ControlPointValue* ProxyControlPointValueUpdateGateway::GetCachedControlPointValue(
    const ControlPointAddress& address) const {
  return mUpstream() ? mUpstream()->GetCachedControlPointValue(address) : nullptr;
}

bool ProxyControlPointValueUpdateGateway::IsControlPointValueTimeVarying(const ControlPointAddress& address,
                                                                         zorbel::int64 time) const {
  return mUpstream() && mUpstream()->IsControlPointValueTimeVarying(address, time);
}

bool ProxyControlPointValueUpdateGateway::IsSubscriberRegistered(const IControlPointValueSubscriber* subscriber) const {
  return mUpstream() && mUpstream()->IsSubscriberRegistered(subscriber);
}

zorbel::int64 ProxyControlPointValueUpdateGateway::GetSystemTimeBaseNanos() const {
  return mUpstream() ? mUpstream()->GetSystemTimeBaseNanos() : 0;
}

// ======== Registration and wiring

void ProxyControlPointValueUpdateGateway::RegisterSubscriber(IControlPointValueSubscriber* subscriber,
                                                             bool wantsBatchEndings) {
  // Registrations are not remembered here: one made without an upstream is lost without a status,
  // and attaching an upstream later does not replay it. IsSubscriberRegistered shows whether it
  // took effect.
  if (mUpstream()) mUpstream()->RegisterSubscriber(subscriber, wantsBatchEndings);
}

void ProxyControlPointValueUpdateGateway::UnregisterSubscriber(IControlPointValueSubscriber* subscriber) {
  if (mUpstream()) mUpstream()->UnregisterSubscriber(subscriber);
}

// Sets this side of the link only; the given gateway's downstream must be set separately for
// deliveries to come back here. An empty reference detaches.
void ProxyControlPointValueUpdateGateway::SetUpstreamGateway(const ControlPointValueUpdateGatewayRef& gateway) {
  ReplaceReference(mUpstream, gateway);
}

void ProxyControlPointValueUpdateGateway::SetDownstreamGateway(const ControlPointValueUpdateGatewayRef& gateway) {
  ReplaceReference(mDownstream, gateway);
}

// Compares the gateways pointed at first, then how they are counted. Example: held G uncounted and
// given G counted turns held into a counting reference; held G counted and given G uncounted
// changes nothing.
void ProxyControlPointValueUpdateGateway::ReplaceReference(ControlPointValueUpdateGatewayRef& held,
                                                           const ControlPointValueUpdateGatewayRef& given) {
  if (given() != held()) {
    // Also the path for an empty given reference, which clears a held one.
    held = given;
  } else if (given.IsRefCounting() && !held.IsRefCounting()) {
    // Same gateway, but the caller now offers a counted reference: held starts counting too, so
    // the gateway stays alive as long as this reference does.
    held.SetRef(given(), true);
  }
  // Same gateway given without counting: the count already held stays, so nothing can free the
  // gateway while this reference still points at it.
}

}  // namespace orvacommon
