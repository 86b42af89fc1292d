/*
 * Splits one coordinate out of a point-valued address and puts it back on writes. Set-up derives
 * the point's address, each point that arrives is cached, and ComputeValue picks one coordinate at
 * the end of the batch. A write joins the new float with the cached other coordinate, so both
 * directions depend on the same cached point.
 */
#include "controlpoints/records/PointDetailCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"

namespace orvacommon {

PointDetailCallbackRecord::PointDetailCallbackRecord()
    : mComponent(-1), mPointX(0.0f), mPointY(0.0f), mHasPoint(false) {}

PointDetailCallbackRecord::~PointDetailCallbackRecord() = default;

void PointDetailCallbackRecord::Reset() {
  SyntheticCallbackRecord::Reset();
  mPointAddress = ControlPointAddress();
  mComponent = -1;
  mPointX = mPointY = 0.0f;
  mHasPoint = false;
}

void PointDetailCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                              const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  // (T0 T1 T2 n) follows (T0 T1 n).
  mPointAddress = address;
  // Moves each token after the third one place down, so (MatrixRow Position X 5) becomes
  // (MatrixRow Position 5). The bound keeps the read at i + 1 inside the address, and the last
  // token, which has no successor, is cleared below.
  for (zorbel::uint32 i = 2; i + 1 < ControlPointAddress::kNumTokens; i++)
    mPointAddress.SetToken(i, address.GetToken(i + 1));
  mPointAddress.SetToken(ControlPointAddress::kNumTokens - 1, 0);
  const zorbel::uint16 detail = address.GetToken(2);
  // X, Radius and any other token fall to the first coordinate.
  mComponent = ((detail == CPK_Y) || (detail == CPK_Angle)) ? 1 : 0;
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(mPointAddress), this);
}

void PointDetailCallbackRecord::ControlPointValueUpdated(const ControlPointAddress&, const ControlPointValue& value) {
  if (value.GetType() != CPV_TYPE_POINT) {
    // The old coordinates stay in the members, but nothing uses them while the mark is false:
    // ComputeValue leaves its result unset and HandleWrite zeroes them first.
    mHasPoint = false;
    return;
  }
  mPointX = value.GetPoint().x;
  mPointY = value.GetPoint().y;
  mHasPoint = true;
  RequestRecompute();
}

void PointDetailCallbackRecord::ComputeValue(ControlPointValue& out) {
  if (mHasPoint) out.SetFloat((mComponent == 1) ? mPointY : mPointX);
}

bool PointDetailCallbackRecord::HandleWrite(const ControlPointValue& value) {
  if (value.GetType() != CPV_TYPE_FLOAT) return false;
  if (!mHasPoint) {
    // With no point known the other coordinate counts as 0: writing 2.5 to X sends (2.5, 0).
    mPointX = mPointY = 0.0f;
    mHasPoint = true;
  }
  const float f = value.GetFloat(-1.0f);
  const zorbel::Point point = (mComponent == 1) ? zorbel::Point(mPointX, f) : zorbel::Point(f, mPointY);
  zorbel::uint32 flags = 0;
  const SingleValueSet written{ControlPointValue(point)};
  // The cache moves only when the gateway accepts the point. Two quick writes then add up without
  // waiting for an update: from (0, 0), X = 1 followed by Y = 2 sends (1, 0) and then (1, 2).
  if (GetGateway()->SetControlPointValues(SingleAddressSet(mPointAddress), written, this, flags).IsOK()) {
    mPointX = point.x;
    mPointY = point.y;
  }
  return true;
}

}  // namespace orvacommon
