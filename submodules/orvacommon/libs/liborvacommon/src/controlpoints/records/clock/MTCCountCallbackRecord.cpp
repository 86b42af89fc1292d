/*
 * Stores the latest packed time code and converts it to a frame count only when a value is
 * computed. SetupCallback subscribes to the time code, and each update replaces the stored number
 * and requests a recompute.
 */
#include "controlpoints/records/clock/MTCCountCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "util/TimeCodeUtilityFunctions.h"

namespace orvacommon {

namespace {

const ControlPointAddress& GetTimeCodeAddress() {
  static const ControlPointAddress sAddress(CPK_System, CPK_TimeCode);
  return sAddress;
}

}  // namespace

MTCCountCallbackRecord::MTCCountCallbackRecord() : mTimeCode(0) {}
MTCCountCallbackRecord::~MTCCountCallbackRecord() = default;

void MTCCountCallbackRecord::Reset() {
  SyntheticCallbackRecord::Reset();
  mTimeCode = 0;
}

bool MTCCountCallbackRecord::HandleWrite(const ControlPointValue&) { return false; }

void MTCCountCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  // Zeroed before subscribing, so that a time code delivered inside the call is not wiped out.
  mTimeCode = 0;
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(GetTimeCodeAddress()), this);
}

void MTCCountCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                      const ControlPointValue& value) {
  if (address != GetTimeCodeAddress()) return;
  // The int32 carries packed bits, so the cast keeps a set top bit from being read as a sign.
  mTimeCode = zorbel::uint32(value.GetInt32(0));
  RequestRecompute();
}

void MTCCountCallbackRecord::ComputeValue(ControlPointValue& out) {
  // At 30 frames per second, ten seconds and five frames give 10 * 30 + 5 = 305.
  out.SetInt32(PackedTimeCodeToFrameCount(mTimeCode));
}

}  // namespace orvacommon
