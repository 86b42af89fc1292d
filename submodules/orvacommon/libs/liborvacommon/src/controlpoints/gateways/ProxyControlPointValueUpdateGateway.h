// orvacommon::ProxyControlPointValueUpdateGateway: a control point value gateway that forwards
// every operation, up operations to its upstream gateway and down operations to its downstream
// gateway. While the gateway of a direction is unset, status operations answer the unset status
// given at construction, queries answer false, null or 0 and notices are dropped. Update batches
// count on the proxy itself and also reach the downstream gateway: opened here first, closed there
// first, so the subscriber end of a stack sees the batch open before any value arrives and
// delivers what it held back before the server end closes.
//
// The base of the hub and of the network end; with neither direction set and "Unimplemented" it is
// the process-wide null gateway. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_PROXYCONTROLPOINTVALUEUPDATEGATEWAY_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_PROXYCONTROLPOINTVALUEUPDATEGATEWAY_H

#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"

namespace orvacommon {

class ProxyControlPointValueUpdateGateway : public IControlPointValueUpdateGateway {
 public:
  /** Starts with upstream (may be null), no downstream, and unsetStatus as the answer of status
   *  operations while the upstream is null. */
  ProxyControlPointValueUpdateGateway(const ControlPointValueUpdateGatewayRef& upstream, zorbel::status_t unsetStatus);
  /** Releases the downstream, then the upstream reference. */
  ~ProxyControlPointValueUpdateGateway() override;

  // ======== IUpdateGateway
  void BeginUndoGroup(const char* title) override;
  void EndUndoGroup(const char* title) override;
  zorbel::status_t SendServerMessage(const zorbel::MessageRef& message, IUpdateGatewaySubscriber* subscriber) override;
  /** The own batch count and serial first, then the downstream's batch. */
  void BeginUpdateBatch() override;
  /** The downstream's batch first, then the own count. */
  void EndUpdateBatch() override;
  void Detach() override;
  bool IsConnected() const override;

  // ======== IControlPointValueUpdateGateway
  zorbel::status_t AddMixerSubscription(const IControlPointAddressSet& addresses,
                                        IControlPointValueSubscriber* subscriber) override;
  zorbel::status_t RemoveMixerSubscription(const IControlPointAddressSet& addresses,
                                           IControlPointValueSubscriber* subscriber) override;
  zorbel::status_t RemoveAllMixerSubscriptions(IControlPointValueSubscriber* subscriber) override;
  zorbel::status_t SetControlPointValues(const IControlPointAddressSet& addresses, const IControlPointValueSet& values,
                                         IControlPointValueSubscriber* writer, zorbel::uint32& flags) override;
  zorbel::status_t AdjustControlPointValues(const IControlPointAddressSet& addresses,
                                            const IControlPointValueSet& deltas, const IControlPointValueSet* minimums,
                                            const IControlPointValueSet* maximums,
                                            IControlPointValueSubscriber* writer) override;
  zorbel::status_t RequestControlPointValues(const zorbel::String& key, const ConstControlPointAddressSetRef& addresses,
                                             zorbel::uint32& flags, IControlPointValueSubscriber* subscriber) override;
  zorbel::status_t CancelControlPointValuesRequest(const zorbel::String& key,
                                                   IControlPointValueSubscriber* subscriber) override;
  zorbel::status_t SendAddressSetPair(const ConstControlPointAddressSetRef& first,
                                      const ConstControlPointAddressSetRef& second) override;
  zorbel::status_t SendEvent(const zorbel::String& eventName) override;
  zorbel::status_t AddEventSubscription(const zorbel::String& pattern, IControlPointValueSubscriber* subscriber) override;
  zorbel::status_t RemoveEventSubscription(const zorbel::String& pattern,
                                           IControlPointValueSubscriber* subscriber) override;
  zorbel::status_t RemoveAllEventSubscriptions(IControlPointValueSubscriber* subscriber) override;

  void DeliverControlPointValues(const ConstControlPointAddressSetRef& addresses,
                                 const ConstControlPointValueSetRef& values) override;
  void DeliverEvents(const zorbel::ConstMessageRef& events) override;
  void DeliverRequestedControlPointValues(const zorbel::String& key, const ConstControlPointAddressSetRef& addresses,
                                          const ConstControlPointValueSetRef& values) override;
  void NotifyUpstreamDisconnected() override;
  void NotifyUpstreamConnected() override;

  bool IsApplyingSubscriberWrite() const override;
  const ControlPointValue* GetCachedControlPointValue(const ControlPointAddress& address) const override;
  bool IsControlPointValueTimeVarying(const ControlPointAddress& address, zorbel::int64 time) const override;
  bool IsSubscriberRegistered(const IControlPointValueSubscriber* subscriber) const override;
  zorbel::int64 GetSystemTimeBaseNanos() const override;

  void RegisterSubscriber(IControlPointValueSubscriber* subscriber, bool wantsBatchEndings) override;
  void UnregisterSubscriber(IControlPointValueSubscriber* subscriber) override;
  /** Replaces the upstream reference. The gateway already held stays held (a counting reference
   *  given for a non-counting one starts counting; the reverse keeps the count, so the gateway
   *  cannot vanish under a pointer that no longer counts). */
  void SetUpstreamGateway(const ControlPointValueUpdateGatewayRef& gateway) override;
  /** Replaces the downstream reference, by the same rule. */
  void SetDownstreamGateway(const ControlPointValueUpdateGatewayRef& gateway) override;

  /** The gateways of the two directions; null when unset. */
  IControlPointValueUpdateGateway* GetUpstreamGateway() const { return mUpstream(); }
  IControlPointValueUpdateGateway* GetDownstreamGateway() const { return mDownstream(); }
  zorbel::status_t GetUnsetStatus() const { return mUnsetStatus; }

 private:
  static void ReplaceReference(ControlPointValueUpdateGatewayRef& held, const ControlPointValueUpdateGatewayRef& given);

  ControlPointValueUpdateGatewayRef mUpstream;    // towards the server; null: unset
  ControlPointValueUpdateGatewayRef mDownstream;  // towards the subscribers; null: unset
  const zorbel::status_t mUnsetStatus;            // answer of status operations without upstream
};

}  // namespace orvacommon

#endif
