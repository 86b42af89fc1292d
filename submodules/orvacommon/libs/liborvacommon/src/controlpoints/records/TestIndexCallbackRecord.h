// orvacommon::TestIndexCallbackRecord: during a channel test run by the system, the zero-based
// index of the channel under test, (Input Channel Test Active Index) or (Output Channel Test Active
// Index); -1 when no test of that channel type runs (the system's active test type differs, the
// test status is not a running one, 2 or 3) or the test's offset lies outside its channel list. The
// inputs are (System Active Channel Test Type) and, with T the first token of the address, (T
// Channel Test Status), (T Channel Test Active Offset) and (T Channel Test Channel Set), a text of
// one-based channel numbers; a text naming more channels than any list holds is refused (no channel
// is under test until a text that reads comes) and told to the hub, which warns once per server.
// Writes are withheld and ignored.
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_TESTINDEXCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_TESTINDEXCALLBACKRECORD_H

#include "controlpoints/records/SyntheticCallbackRecord.h"
#include "util/Queue.h"

namespace orvacommon {

class TestIndexCallbackRecord : public SyntheticCallbackRecord {
 public:
  /** The test type before one is known: a keyword token that names no channel type. */
  static constexpr zorbel::uint16 kNoTestType = 0x8003;

  TestIndexCallbackRecord();
  ~TestIndexCallbackRecord() override;

  /** The synthetic reset, then no test known. */
  void Reset() override;
  /** False: withheld and ignored. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** No test known; subscribes the four inputs. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** The int32 channel index under test, or -1. */
  void ComputeValue(ControlPointValue& out) override;
  /** The four inputs, by exact address. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

 private:
  void ClearTest();

  ControlPointAddress mStatusAddress;
  ControlPointAddress mOffsetAddress;
  ControlPointAddress mChannelSetAddress;
  zorbel::uint16 mActiveTestType;
  zorbel::int32 mTestStatus;
  zorbel::int32 mTestOffset;
  zorbel::Queue<zorbel::int16> mTestChannels;  // zero-based
};

}  // namespace orvacommon

#endif
