/*
 * Converts clock source numbers to display texts and parses typed text back to numbers. Raw values
 * 0 to 11 are input pairs shown as 1 to 12, followed by one internal and one external source.
 * Denormalize looks at the first number in the text and falls back to letters only if there is
 * none, so short entries such as "3" or "ext" work as well as the full texts.
 */
#include "norm/display/AESClockSourceDisplayNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kPairFormat = "AES Input Pair %i";
const char* const kInternalText = "Internal 96kHz";
const char* const kExternalText = "External (local)";

// The pairs take raw 0 to kNumPairs - 1 and the two named sources follow directly, so changing the
// pair count means moving both.
constexpr int32 kNumPairs = 12;
constexpr int32 kInternalSource = 12;
constexpr int32 kExternalSource = 13;
constexpr int64 kInternalRateNumber = 96;

}  // namespace

ControlPointValue AESClockSourceDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_INT32) return ControlPointValue();
  const int32 source = raw.GetInt32();
  // Display numbers start at one: raw 0 is "AES Input Pair 1" and raw 11 is "AES Input Pair 12".
  if ((source >= 0) && (source < kNumPairs)) return FormattedText(kPairFormat, source + 1);
  if (source == kInternalSource) return ControlPointValue(kInternalText);
  if (source == kExternalSource) return ControlPointValue(kExternalText);
  return ControlPointValue();
}

ControlPointValue AESClockSourceDisplayNormalizer::Denormalize(const ControlPointValue& value,
                                                               const uint32& flags) const {
  (void)flags;
  const zorbel::String text = TextOf(value).Trimmed();
  if (text.IsEmpty()) return ControlPointValue();
  const char* digits = SkipToFirstDigit(text.GetChars());
  // Digits have to be tried before letters, because "AES Input Pair 3" also contains an "i" and
  // would otherwise be read as internal. Here 3 gives raw 2.
  if (*digits) {
    const int64 m = ReadDecimalInteger(digits);
    // The 96 in kInternalText is a rate and not a pair number, so the full internal text maps back
    // to its source.
    if (m == kInternalRateNumber) return ControlPointValue(kInternalSource);
    if ((m >= 1) && (m <= kNumPairs)) return ControlPointValue(int32(m - 1));
    // A number that fits neither case, such as 13, gives an unset value; the letters are not
    // consulted.
    return ControlPointValue();
  }
  // "i" first: "Internal" holds an "e" too, while neither "ext" nor "External" holds an "i".
  if (text.IndexOfIgnoreCase('i') >= 0) return ControlPointValue(kInternalSource);
  if (text.IndexOfIgnoreCase('e') >= 0) return ControlPointValue(kExternalSource);
  return ControlPointValue();
}

status_t AESClockSourceDisplayNormalizer::GetPresetValues(uint32 maxCount,
                                                          zorbel::Queue<ControlPointValue>& values) const {
  // The external source has the highest raw value, so one more than it is the number of presets:
  // 14, for raw 0 to 13.
  return AppendIndexPresetValues(values, PresetRoomBelowLimit(values, maxCount, uint32(kExternalSource) + 1));
}

}  // namespace orvacommon
