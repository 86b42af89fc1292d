#include "norm/CoreNormalizers.h"

#include <cstdint>

#include "norm/IControlPointValueNormalizer.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::uint32;
using zorbel::uint64;

namespace {

const char* const kPortKeyTemplate = "%1/%2/%3";
const char* const kPortKeyPartFormat = "%u";

constexpr uint64 kSampleRate = 96000;
constexpr uint64 kSamplesPerHour = kSampleRate * 3600;
constexpr uint64 kNanosPerSecond = 1000000000;
constexpr uint64 kNanosPerHour = kNanosPerSecond * 3600;

// Nanoseconds of a non-negative count, saturated at INT64_MAX. Whole hours are taken apart so
// that the remainder's product stays within 64 bits; the hours' product is what can overflow.
uint64 MagnitudeToNanoseconds(uint64 samples) {
  const uint64 hours = samples / kSamplesPerHour;
  const uint64 rest = samples % kSamplesPerHour;
  const uint64 restNanos = (rest * kNanosPerSecond + kSampleRate / 2) / kSampleRate;
  const uint64 limit = static_cast<uint64>(INT64_MAX);
  if (hours > (limit - restNanos) / kNanosPerHour) return limit;
  return hours * kNanosPerHour + restNanos;
}

}  // namespace

ControlPointValue ClampValueToRange(const ControlPointValue& value, const ControlPointValue& minimum,
                                    const ControlPointValue& maximum, const uint32& flags) {
  ControlPointValue low(minimum);
  ControlPointValue high(maximum);
  if (flags & IControlPointValueNormalizer::kRelativeValueFlag) {
    low -= maximum;
    high -= minimum;
  }
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

int64 SamplesToNanoseconds(int64 samples) {
  if (samples == INT64_MAX) return INT64_MAX;
  if (samples >= 0) return static_cast<int64>(MagnitudeToNanoseconds(static_cast<uint64>(samples)));
  // The magnitude in unsigned arithmetic, so that INT64_MIN has one too.
  const uint64 magnitude = uint64(0) - static_cast<uint64>(samples);
  const uint64 nanos = MagnitudeToNanoseconds(magnitude);
  return (nanos == static_cast<uint64>(INT64_MAX)) ? INT64_MIN : -static_cast<int64>(nanos);
}

zorbel::String PortKeyToString(uint32 portKey) {
  const uint32 b0 = portKey & 0xFF;
  const uint32 first = (b0 != 0) ? 255 : (portKey >> 24);
  const uint32 second = (b0 != 0) ? 255 : ((portKey >> 16) & 0xFF);
  return zorbel::String(kPortKeyTemplate)
      .SubstituteArg(first, kPortKeyPartFormat)
      .SubstituteArg(second, kPortKeyPartFormat)
      .SubstituteArg(b0, kPortKeyPartFormat);
}

}  // namespace orvacommon
