// orvacommon::SyntheticCallbackRecord: the base of the callback records whose value the plug-in
// computes itself (from other control points, the system clock, the automation database or a
// shared watcher) instead of receiving it from the system.
//
// Such a record is also a subscriber of its own gateway (its subscriber face): SetupCallback
// registers it there, asking for batch endings, and a kind then subscribes its inputs like any
// other subscriber. An input that changes only asks for a recompute (RequestRecompute); the
// record computes once, at the end of the gateway's delivery batch (MixerUpdateBatchEnding ->
// UpdateValue -> ComputeValue), however many inputs changed. SetValue stores the result and, when
// it differs, hands the record to the hub, which tells the record's own subscribers: a subscriber
// cannot tell a computed value from one the system sends. The address is never subscribed
// upstream.
//
// Kinds override ComputeValue (and usually SetupCallback, ControlPointValueUpdated, HandleWrite,
// IsReadyToCompute). Pooled kinds are reset by assignment from a default record, which leaves the
// gateway. Lives on the message thread only; takes no locks.
//
//   class Doubled : public SyntheticCallbackRecord {
//     void SetupCallback(IControlPointValueUpdateGateway* g, const ControlPointAddress& a) override {
//       SyntheticCallbackRecord::SetupCallback(g, a);
//       (void)GetGateway()->AddMixerSubscription(SingleAddressSet(Input()), this);
//     }
//     void ControlPointValueUpdated(const ControlPointAddress&, const ControlPointValue& v) override {
//       mInput = v.GetFloat();
//       RequestRecompute();
//     }
//     void ComputeValue(ControlPointValue& out) override { out.SetFloat(2 * mInput); }
//   };
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_SYNTHETICCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_SYNTHETICCALLBACKRECORD_H

#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "controlpoints/records/CallbackRecord.h"

namespace orvacommon {

class IControlPointValueUpdateGateway;

class SyntheticCallbackRecord : public CallbackRecord, public IControlPointValueSubscriber {
 public:
  /** No gateway, nothing pending. */
  SyntheticCallbackRecord();
  /** The record part and the pending mark of other. A registration cannot be copied: the record
   *  leaves its own gateway (a pool resets a released record so, from a default one). */
  SyntheticCallbackRecord& operator=(const SyntheticCallbackRecord& other);
  /** Leaves the gateway, which drops every input subscription of the record there. */
  ~SyntheticCallbackRecord() override;

  // ======== CallbackRecord

  /** Leaves the gateway, then the plain reset, then nothing pending. */
  void Reset() override;
  /** False: the value is computed here, nothing is asked of the server. */
  bool NeedsUpstreamSubscription() const override;

  // ======== The kinds' operations

  /** Takes the address and registers the record with gateway (with batch endings), leaving the
   *  one it had; nothing changes when the gateway is the same. Kinds call it first, then
   *  subscribe their inputs. */
  virtual void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address);
  /** The kind's value into out (unset until the kind sets it). */
  virtual void ComputeValue(ControlPointValue& out) = 0;
  /** Whether the inputs allow a computation now; true here. */
  virtual bool IsReadyToCompute() const;
  /** Computes and stores the value when ready; otherwise the record stays pending. */
  virtual void UpdateValue();

  /** Stores value and has the hub tell the record's subscribers (at once outside an update
   *  batch), unless it equals the held value in time stamp, cue-list-player index, subcue and
   *  payload. Without a hub the value is only stored. */
  void SetValue(const ControlPointValue& value);
  /** Whether two values are alike in everything a subscriber can see: time stamp, cue-list-player
   *  index, subcue and payload (the sameness test of SetValue). */
  static bool IsIdenticalValue(const ControlPointValue& a, const ControlPointValue& b);
  /** Asks for a recompute at the end of the gateway's delivery batch. Normally that is the next
   *  batch that brings the record a value; with "enable_reschedule_requests" present, the hub's
   *  next delivery whether or not it brings one. */
  void RequestRecompute();
  bool IsRecomputePending() const { return mRecomputePending; }

  // ======== The subscriber face

  /** Runs UpdateValue when a recompute is pending. */
  void MixerUpdateBatchEnding() override;

 protected:
  /** Leaves the registered gateway, if any. */
  void LeaveGateway();
  /** An input's value that the record cannot use (why: its status), told to the hub it is
   *  registered with, which logs the server's first such refusal. */
  void ReportRefusedInput(const ControlPointAddress& input, zorbel::status_t why) const;

 private:
  bool mRecomputePending;  // a recompute was asked for and has not run yet
};

}  // namespace orvacommon

#endif
