/*
 * Works out which channel is under test for the type in the address's first token, or -1 when
 * there is none. Four inputs feed it: the type being tested, and this type's test status, offset
 * and channel list. Each update stores one of them and asks for a recompute, so several changes in
 * one batch give a single computation. ComputeValue checks them against each other.
 */
#include "controlpoints/records/TestIndexCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "util/CoreUtilityFunctions.h"

namespace orvacommon {

namespace {

// This address does not depend on the record's type, so all records share one instance, built at
// first use.
const ControlPointAddress& GetActiveTestTypeAddress() {
  static const ControlPointAddress sAddress(CPK_System, CPK_Active, CPK_Channel, CPK_Test, CPK_Type);
  return sAddress;
}

// The channel set text holds one-based numbers.
constexpr zorbel::uint16 kChannelNumberOffset = 1;
// The test states in which a channel is under test.
constexpr zorbel::int32 kFirstRunningStatus = 2;
// Both ends count: status 2 and status 3 are running, while 1 and 4 are not.
constexpr zorbel::int32 kLastRunningStatus = 3;

}  // namespace

TestIndexCallbackRecord::TestIndexCallbackRecord() { ClearTest(); }

TestIndexCallbackRecord::~TestIndexCallbackRecord() = default;

void TestIndexCallbackRecord::ClearTest() {
  // Status and offset of -1 and an empty list each lead ComputeValue to -1, so a record that has
  // received nothing yet shows no channel.
  mActiveTestType = kNoTestType;
  mTestStatus = -1;
  mTestOffset = -1;
  mTestChannels.Clear();
}

void TestIndexCallbackRecord::Reset() {
  // The record leaves the gateway before its inputs are cleared. The three input addresses stay
  // until the next set-up replaces them.
  SyntheticCallbackRecord::Reset();
  ClearTest();
}

// The value is derived from the test state, so a write is withheld and changes nothing here.
bool TestIndexCallbackRecord::HandleWrite(const ControlPointValue& /*value*/) { return false; }

void TestIndexCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                            const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  // Cleared before the inputs are subscribed, so values kept for an earlier address cannot mix
  // with those of the new type.
  ClearTest();
  const zorbel::uint16 type = address.GetToken(0);
  mStatusAddress = ControlPointAddress(type, CPK_Channel, CPK_Test, CPK_Status);
  mOffsetAddress = ControlPointAddress(type, CPK_Channel, CPK_Test, CPK_Active, CPK_Offset);
  mChannelSetAddress = ControlPointAddress(type, CPK_Channel, CPK_Test, CPK_Channel, CPK_Set);
  ListAddressSet inputs;
  (void)inputs.GetAddressList().AddTail(GetActiveTestTypeAddress());
  (void)inputs.GetAddressList().AddTail(mStatusAddress);
  (void)inputs.GetAddressList().AddTail(mOffsetAddress);
  (void)inputs.GetAddressList().AddTail(mChannelSetAddress);
  (void)GetGateway()->AddMixerSubscription(inputs, this);
}

void TestIndexCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                       const ControlPointValue& value) {
  if (address == GetActiveTestTypeAddress()) {
    // The fallback -1 becomes 65535 in the unsigned 16-bit type, which is then compared with the
    // address's type token.
    mActiveTestType = zorbel::uint16(value.GetInt32(-1));
  } else if (address == mStatusAddress) {
    // The fallback -1 lies below the first running status, so a status that does not read as a
    // number counts as not running.
    mTestStatus = value.GetInt32(-1);
  } else if (address == mOffsetAddress) {
    mTestOffset = value.GetInt32(-1);
  } else if (address == mChannelSetAddress) {
    // A refused list leaves the test without channels: no channel is under test until the system
    // sends one that reads.
    const zorbel::status_t parsed = ParseIndexList(value.GetString(), kChannelNumberOffset, mTestChannels);
    if (parsed.IsError()) ReportRefusedInput(address, parsed);
  } else {
    return;
  }
  // A refused channel list also gets here, so the shown channel is worked out again instead of
  // staying at its last value.
  RequestRecompute();
}

void TestIndexCallbackRecord::ComputeValue(ControlPointValue& out) {
  // The status alone is not enough: a test of another type may be the active one, and then this
  // record must show -1 even if its own status still reads 2 or 3.
  const bool running = (mActiveTestType == GetAddress().GetToken(0)) && (mTestStatus >= kFirstRunningStatus) &&
                       (mTestStatus <= kLastRunningStatus);
  // Offset and list arrive as separate values and may not match for a while, so the offset is
  // checked against the current list before it is used as an index. With channels 4, 5 and 6 in
  // the list, offset 1 gives 5, while offset 3 gives -1.
  const bool inList = (mTestOffset >= 0) && (zorbel::uint32(mTestOffset) < mTestChannels.GetNumItems());
  out.SetInt32((running && inList) ? zorbel::int32(mTestChannels[zorbel::uint32(mTestOffset)]) : -1);
}

}  // namespace orvacommon
