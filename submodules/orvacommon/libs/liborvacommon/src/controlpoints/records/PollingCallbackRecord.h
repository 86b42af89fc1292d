// orvacommon::PollingCallbackRecord: a control point the system does not push, (Input Active
// Channel Set n) and the like for Output, VGroup and MatrixRow: the record asks the system for the
// value of its own address, with the request key "poll", whenever at least the poll interval of
// system time has passed since the last answer, and shows the first value of each answer. At most
// one request is outstanding: a request that fails to send is tried again at the next clock tick,
// one that is never answered blocks further polls until the connection state changes; a
// reconnection polls at the next tick. The record always follows the clock. Writes are withheld and
// ignored.
//
// Made by the record factory, which sets it up with SetupPolling (every 500000000 ns). Lives on the
// message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_POLLINGCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_POLLINGCALLBACKRECORD_H

#include "controlpoints/records/TimeBasedSyntheticCallbackRecord.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"

namespace orvacommon {

class PollingCallbackRecord : public TimeBasedSyntheticCallbackRecord {
 public:
  /** The key of the record's requests. */
  static constexpr const char* kPollRequestKey = "poll";
  /** The interval the factory sets the records up with, nanoseconds of system time. */
  static constexpr zorbel::int64 kDefaultPollIntervalNanos = 500000000;

  PollingCallbackRecord();
  ~PollingCallbackRecord() override;

  /** False: withheld and ignored. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** Always: the record wakes at every clock value. */
  bool IsTimeVarying(zorbel::int64 time) const override;
  /** The first value of the last answer. */
  void ComputeValue(ControlPointValue& out) override;
  /** Nothing pending, no answer yet, the interval, the one-address set of address; the synthetic
   *  set-up; then follows the clock at once. */
  virtual void SetupPolling(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address,
                            zorbel::int64 pollIntervalNanos);

  /** A clock value: kept, and a request sent when one is due. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;
  /** The answer to a "poll" request (other keys are ignored). */
  void RequestedControlPointValuesReceived(const zorbel::String& key, const ConstControlPointAddressSetRef& addresses,
                                           const ConstControlPointValueSetRef& values) override;
  /** Nothing pending and no answer: the next clock tick polls. */
  void MixerGatewayConnectionStateChanged() override;

  bool IsRequestPending() const { return mRequestPending; }
  zorbel::int64 GetLastReplyNanos() const { return mLastReplyNanos; }
  zorbel::int64 GetPollInterval() const { return mPollInterval; }

 private:
  void PollWhenDue();

  bool mRequestPending;
  zorbel::int64 mLastReplyNanos;  // 0: none since the start or the last connection change
  zorbel::int64 mPollInterval;    // -1 until set up
  ConstControlPointAddressSetRef mPollAddresses;
  ControlPointValue mPolledValue;
};

}  // namespace orvacommon

#endif
