/*
 * Converts sample rates between int32 hertz and text in kilohertz, in one of two ways chosen by
 * mDecimal. In decimal mode the text has two decimals and a typed rate is taken to the hertz;
 * otherwise the text is whole kilohertz and a typed rate snaps to an entry of kSupportedRates. The
 * same table supplies the presets.
 */
#include "norm/display/SampleRateDisplayNormalizer.h"

#include <cctype>
#include <climits>

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const int32 kSupportedRates[] = {48000, 64000, 96000, 192000};
constexpr uint32 kNumSupportedRates = sizeof(kSupportedRates) / sizeof(kSupportedRates[0]);
constexpr uint32 kMaxFractionDigits = 3;

int32 SaturatedInt32(int64 v) { return (v > INT32_MAX) ? INT32_MAX : ((v < INT32_MIN) ? INT32_MIN : int32(v)); }

}  // namespace

ControlPointValue SampleRateDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  // The -1 lets one test below turn both negative rates and values of other types into an empty
  // text.
  const int64 rate = (raw.GetType() == CPV_TYPE_INT32) ? raw.GetInt32() : -1;
  if (rate < 0) return ControlPointValue("");
  // Hertz below ten are cut off, not rounded: 44100 shows as "44.10" and 44109 does too.
  if (mDecimal) return FormattedText("%u.%.02u", uint32(rate / 1000), uint32((rate % 1000) / 10));
  // Adding 500 rounds to the nearest kilohertz, so 44100 shows as "44 kHz".
  return FormattedText("%i kHz", int32((rate + 500) / 1000));
}

ControlPointValue SampleRateDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  const zorbel::String& text = TextOf(value);
  if (text.IsEmpty()) return ControlPointValue();
  const int64 kHz = ReadDecimalInteger(text.GetChars());
  // Beyond any rate anyway: kept from overflowing when it becomes hertz.
  const int64 hz = int64(SaturatedInt32(kHz)) * 1000;

  // With "50", hz is 50000 and the result is 48000, the closest entry.
  if (!mDecimal) return ControlPointValue(NearestOf(hz, kSupportedRates, kNumSupportedRates));

  // Up to three digits after the first "." are a fraction of a kilohertz: ".1" is 100 Hz.
  int64 fraction = 0;
  const int32 dot = text.IndexOf('.');
  if (dot >= 0) {
    const char* digits = text.GetChars() + dot + 1;
    // The pointer moves on only past a digit, so it stays at the terminator or any other character
    // while the remaining places fill with zeros. For "44.1" the fraction goes 1, 10, 100 and the
    // result is 44100.
    for (uint32 i = 0; i < kMaxFractionDigits; i++) {
      fraction *= 10;
      if (isdigit(static_cast<unsigned char>(*digits))) fraction += *digits++ - '0';  // else padded with 0
    }
  }
  return ControlPointValue(SaturatedInt32(hz + fraction));
}

status_t SampleRateDisplayNormalizer::HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const {
  // Outside decimal mode the helper is not called at all, so editText stays untouched.
  return (mDecimal && AppendFirstDecimalPoint(editText, typedKey)) ? zorbel::kOK : zorbel::kError;
}

status_t SampleRateDisplayNormalizer::GetPresetValues(uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const {
  return AppendPresetValues(values, kSupportedRates, PresetRoomBelowLimit(values, maxCount, kNumSupportedRates));
}

}  // namespace orvacommon
