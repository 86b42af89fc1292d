/*
 * Converts an output rate between a 32-bit count of bytes per second and text in the largest unit
 * that divides it exactly. The all-ones value stands for "Unlimited". When text is read back,
 * single letters found anywhere in it pick the unit.
 */
#include "norm/display/UDPOutputRateDisplayNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::uint32;
using zorbel::uint64;

namespace {

const char* const kUnlimitedText = "Unlimited";
constexpr uint32 kUnlimited = 0xFFFFFFFF;
constexpr uint32 kBytesPerMB = 1048576;
constexpr uint32 kBytesPerKB = 1024;

}  // namespace

ControlPointValue UDPOutputRateDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_INT32) return ControlPointValue("");
  // Rates above INT32_MAX are stored as negative int32 values; the unsigned view restores them.
  const uint32 rate = static_cast<uint32>(raw.GetInt32());
  // Must come before the unit tests, which would show this value as "4294967295 bytes/sec".
  if (rate == kUnlimited) return ControlPointValue(kUnlimitedText);
  // Exact multiples only, so the text loses nothing: 1572864 is no whole number of megabytes and
  // shows as "1536 kB/sec".
  if ((rate % kBytesPerMB) == 0) return FormattedText("%u MB/sec", rate / kBytesPerMB);
  if ((rate % kBytesPerKB) != 0) return FormattedText("%u bytes/sec", rate);
  return FormattedText("%u kB/sec", rate / kBytesPerKB);
}

ControlPointValue UDPOutputRateDisplayNormalizer::Denormalize(const ControlPointValue& value,
                                                              const uint32& flags) const {
  (void)flags;
  const zorbel::String& text = TextOf(value);
  // The value becomes int32 -1, which Normalize turns back into kUnlimited.
  if (text.IndexOfIgnoreCase('u') >= 0) return ControlPointValue(static_cast<int32>(kUnlimited));
  uint64 multiplier = 1;
  if (text.IndexOfIgnoreCase('m') >= 0) {
    multiplier = kBytesPerMB;
  } else if (text.IndexOfIgnoreCase('k') >= 0) {
    multiplier = kBytesPerKB;
  }
  const uint64 bytes = static_cast<uint64>(ReadDecimalInteger(text.GetChars())) * multiplier;
  return ControlPointValue(static_cast<int32>(static_cast<uint32>(bytes)));
}

}  // namespace orvacommon
