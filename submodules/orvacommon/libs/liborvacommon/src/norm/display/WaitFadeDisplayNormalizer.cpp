#include "norm/display/WaitFadeDisplayNormalizer.h"

#include <climits>

#include "norm/CoreNormalizers.h"
#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

constexpr int32 kMaximumTime = 999990;   // milliseconds
constexpr int64 kShortFormFrom = 10000;  // milliseconds

const int32 kPresets[] = {0, 10, 50, 100, 200, 500, 1000, 5000};

}  // namespace

ControlPointValue WaitFadeDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  const int64 ms = (raw.GetType() == CPV_TYPE_INT32) ? raw.GetInt32() : 0;
  // Sign and magnitude: "-1.23", not the "-1.-23" that the parts of a negative time would give.
  const int64 magnitude = (ms < 0) ? -ms : ms;
  const char* sign = (ms < 0) ? "-" : "";
  const long long seconds = magnitude / 1000;
  if (!mShortForm || (ms < kShortFormFrom))
    return FormattedText("%s%lli.%02lli", sign, seconds, static_cast<long long>((magnitude % 1000) / 10));
  return FormattedText("%s%lli", sign, seconds);
}

ControlPointValue WaitFadeDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  // Rounded, not truncated: most texts of hundredths ("2.01") are a hair below their value as a
  // double, and truncating would read them one millisecond short, which then shows as "2.00".
  int64 ms = RoundToInt64(ReadDecimalNumber(TextOf(value).GetChars()) * 1000.0);
  if (ms > INT32_MAX) ms = INT32_MAX;
  if (ms < INT32_MIN) ms = INT32_MIN;
  return ClampValueToRange(ControlPointValue(static_cast<int32>(ms)), ControlPointValue(int32(0)),
                           ControlPointValue(kMaximumTime), flags);
}

status_t WaitFadeDisplayNormalizer::HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const {
  return AppendFirstDecimalPoint(editText, typedKey) ? zorbel::kOK : zorbel::kError;
}

status_t WaitFadeDisplayNormalizer::GetPresetValues(uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const {
  const uint32 available = sizeof(kPresets) / sizeof(kPresets[0]);
  return AppendPresetValues(values, kPresets, (maxCount < available) ? maxCount : available);
}

}  // namespace orvacommon
