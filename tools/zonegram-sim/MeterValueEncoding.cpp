/*
 * Turns a control point value into the bytes of a meter packet. EncodeMeterValue zeroes the
 * output, then asks GetMeterValueSize whether the category is known and fits, and NumberOf for the
 * value as a double; a refusal by either leaves the zeros standing. Scaling, rounding and clamping
 * happen in double before the narrowing cast, so the cast never sees a number outside its target's
 * range.
 */
#include "MeterValueEncoding.h"

#include <cmath>
#include <cstring>

#include "support/ByteOrder.h"

namespace zonegramsim {

using orvacommon::ControlPointAddress;
using orvacommon::ControlPointValue;
using zorbel::int32;
using zorbel::uint32;
using zorbel::uint8;

namespace {

// Value categories of metered values and what their bytes hold.
constexpr int32 kBoolCategory = 3;
constexpr int32 kLevelCategory = 12;
constexpr int32 kCountCategory = 40;
constexpr int32 kRateCategory = 73;
constexpr int32 kVoltageCategory = 57;

// Level bytes: dB above these floors; plain levels keep the top bit clear.
constexpr double kDynamicsFloor = -127.0;
constexpr double kLevelFloor = -90.0;
constexpr double kMaxDynamicsByte = 255.0;
constexpr double kMaxLevelByte = 127.0;
// Voltage: 1023 steps per 5 volts.
constexpr double kVoltageSteps = 1023.0 / 5.0;
constexpr double kMaxVoltageWord = 65535.0;

bool IsDynamicsAddress(const ControlPointAddress& a) {
  return (a.GetToken(1) == orvacommon::CPK_Dynamics) || (a.GetToken(2) == orvacommon::CPK_Dynamics);
}

// The value as a number; false for a value that is none.
bool NumberOf(const ControlPointValue& v, double& out) {
  switch (v.GetType()) {
    case 1: out = v.GetBool() ? 1.0 : 0.0; return true;
    // NaN must stop here: it compares false with both bounds, so Clamped would pass it on to an
    // integer cast with an undefined result. Infinities may pass, as they clamp.
    case 2: out = v.GetFloat(); return !std::isnan(out);
    case 3: out = v.GetInt32(); return true;
    case 9: out = double(v.GetInt64()); return true;
    default: return false;
  }
}

double Clamped(double v, double lowest, double highest) { return (v < lowest) ? lowest : ((v > highest) ? highest : v); }

}  // namespace

// A category added here also needs its own case in EncodeMeterValue, or it is written as an int32.
zorbel::uint32 GetMeterValueSize(int32 category) {
  switch (category) {
    case kBoolCategory:
    case kLevelCategory: return 1;
    case kVoltageCategory: return 2;
    case kCountCategory:
    case kRateCategory: return 4;
    default: return 0;
  }
}

void EncodeMeterValue(const ControlPointAddress& address, int32 category, const ControlPointValue& value, uint8* out,
                      uint32 numBytes) {
  memset(out, 0, numBytes);
  const uint32 needed = GetMeterValueSize(category);
  double v = 0;
  if ((needed == 0) || (numBytes < needed) || !NumberOf(value, v)) return;
  switch (category) {
    case kBoolCategory: out[0] = (v != 0) ? 1 : 0; break;
    // At -20.4 dB a plain level gives 69.6, stored as 70; a Dynamics address gives 106.6, stored
    // as 107.
    case kLevelCategory:
      out[0] = IsDynamicsAddress(address) ? uint8(Clamped(std::round(v - kDynamicsFloor), 0, kMaxDynamicsByte))
                                          : uint8(Clamped(std::round(v - kLevelFloor), 0, kMaxLevelByte));
      break;
    case kVoltageCategory:
      // For example, 1 V gives 204.6, rounded to 205 and sent as CD 00; negative voltages become
      // 0.
      zorbel::WriteLittleEndian16(out, zorbel::uint16(Clamped(std::round(v * kVoltageSteps), 0, kMaxVoltageWord)));
      break;
    default:  // the two int32 categories
      // Going through int32 keeps the sign bits: -1 is sent as FF FF FF FF.
      zorbel::WriteLittleEndian32(out, uint32(int32(Clamped(std::round(v), INT32_MIN, INT32_MAX))));
      break;
  }
}

}  // namespace zonegramsim
