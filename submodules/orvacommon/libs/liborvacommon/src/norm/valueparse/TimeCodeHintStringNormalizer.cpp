/*
 * Converts a time code hint between an int32 and words. The low byte holds the rate code and the
 * next byte the drop code; 0 in either means not given.
 */
#include "norm/valueparse/TimeCodeHintStringNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::uint32;

namespace {

enum : uint32 { kNoCode = 0, kRate2997 = 1, kRate30 = 2, kDropFrame = 1, kNonDrop = 2 };

const char* RateWords(uint32 code) { return (code == kRate2997) ? "29.97 " : ((code == kRate30) ? "30 " : ""); }

const char* DropWords(uint32 code) { return (code == kDropFrame) ? "drop" : ((code == kNonDrop) ? "non-drop" : ""); }

}  // namespace

ControlPointValue TimeCodeHintStringNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_INT32) return ControlPointValue();
  const uint32 hint = static_cast<uint32>(raw.GetInt32());
  // 0x0101 gives "29.97 drop" and 0x0202 gives "30 non-drop"; a hint of 0 gives an empty text.
  return FormattedText("%s%s", RateWords(hint & 0xFF), DropWords((hint >> 8) & 0xFF));
}

ControlPointValue TimeCodeHintStringNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  const zorbel::String text = TextOf(value).ToLowerCase();
  const uint32 rate = (text.IndexOf("30") >= 0) ? kRate30 : ((text.IndexOf("29") >= 0) ? kRate2997 : kNoCode);
  // 'n' is tested before 'd', because "non-drop" contains both letters.
  const uint32 drop = (text.IndexOf('n') >= 0) ? kNonDrop : ((text.IndexOf('d') >= 0) ? kDropFrame : kNoCode);
  return ControlPointValue(static_cast<int32>((drop << 8) | rate));
}

}  // namespace orvacommon
