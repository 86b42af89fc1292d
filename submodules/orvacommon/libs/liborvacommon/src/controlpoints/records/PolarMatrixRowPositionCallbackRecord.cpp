/*
 * Converts between a cartesian point and its polar form, in both directions. Set-up swaps one
 * token to find the cartesian address and subscribes it; values arriving there are kept and
 * converted in ComputeValue at the end of the batch. Writes go the other way, straight to the
 * cartesian address, without touching the kept value. The polar value therefore follows the
 * cartesian address alone.
 */
#include "controlpoints/records/PolarMatrixRowPositionCallbackRecord.h"

#include <cmath>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/records/TrajectoryRecordFunctions.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "syslog/SysLog.h"

namespace orvacommon {

namespace {

constexpr double kPi = 3.14159265358979323846;

/** (radius, degrees) of the cartesian point. */
zorbel::Point ToPolar(const zorbel::Point& p) {
  double angle = 0.0;
  // With x at 0 the sign of y decides: 90 degrees, -90 degrees, or 0 at the origin. Negative zero
  // also compares equal to 0, so the origin cannot come out as 180 degrees, which atan2 gives for
  // x = -0.
  if (p.x != 0.0f) {
    angle = std::atan2(static_cast<double>(p.y), static_cast<double>(p.x));
  } else if (p.y > 0.0f) {
    angle = kPi / 2;
  } else if (p.y < 0.0f) {
    angle = -kPi / 2;
  }
  const float radius = static_cast<float>(std::sqrt(static_cast<double>(p.y * p.y + p.x * p.x)));
  // Degrees run from -180 to 180. For example (0, 2) gives (2, 90) and (-1, 0) gives (1, 180).
  const float degrees = static_cast<float>(static_cast<double>(static_cast<float>(angle) * 180.0f) / kPi);
  return zorbel::Point(radius, degrees);
}

/** The cartesian point of (radius, degrees). */
zorbel::Point ToCartesian(const zorbel::Point& polar) {
  // In a polar point x holds the radius and y the degrees, so (2, 90) becomes about (0, 2). Angles
  // beyond a full turn wrap through the sine and cosine, and a negative radius lands on the
  // opposite side.
  const float a = static_cast<float>(static_cast<double>(polar.y) * kPi / 180.0);
  return zorbel::Point(static_cast<float>(std::cos(static_cast<double>(a)) * static_cast<double>(polar.x)),
                       static_cast<float>(std::sin(static_cast<double>(a)) * static_cast<double>(polar.x)));
}

}  // namespace

PolarMatrixRowPositionCallbackRecord::PolarMatrixRowPositionCallbackRecord() = default;

PolarMatrixRowPositionCallbackRecord::~PolarMatrixRowPositionCallbackRecord() = default;

void PolarMatrixRowPositionCallbackRecord::Reset() {
  SyntheticCallbackRecord::Reset();
  mCartesianAddress = ControlPointAddress();
  mCartesianValue = ControlPointValue();
}

void PolarMatrixRowPositionCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                         const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  // The base set-up has already registered the record here, so a record with an unsuitable address
  // stays with the gateway but has no input subscribed.
  if (FindToken(address, CPK_PolarPosition) < 0) {
    ZLOG(zorbel::ZORBEL_LOG_CRITICAL_ERROR, kInappropriateAddressText, address.ToString().GetChars());
    return;
  }
  mCartesianAddress = WithTokenReplaced(address, CPK_PolarPosition, CPK_Position);
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(mCartesianAddress), this);
}

void PolarMatrixRowPositionCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                                    const ControlPointValue& value) {
  if (address != mCartesianAddress) return;
  mCartesianValue = value;
  RequestRecompute();
}

void PolarMatrixRowPositionCallbackRecord::ComputeValue(ControlPointValue& out) {
  // A value that is not a point, an unset one included, is shown as it came rather than converted,
  // so subscribers see the same state as on the cartesian address.
  if (mCartesianValue.GetType() != CPV_TYPE_POINT) {
    out = mCartesianValue;
    return;
  }
  out.SetPoint(ToPolar(mCartesianValue.GetPoint()));
}

bool PolarMatrixRowPositionCallbackRecord::HandleWrite(const ControlPointValue& value) {
  const ControlPointValue cartesian =
      (value.GetType() == CPV_TYPE_POINT) ? ControlPointValue(ToCartesian(value.GetPoint())) : value;
  zorbel::uint32 flags = 0;
  (void)GetGateway()->SetControlPointValues(SingleAddressSet(mCartesianAddress), SingleValueSet(cartesian), this,
                                            flags);
  // No recompute is asked for here. The shown polar value changes when ControlPointValueUpdated
  // receives a new cartesian one, so a write that fails leaves it as it was.
  return false;
}

}  // namespace orvacommon
