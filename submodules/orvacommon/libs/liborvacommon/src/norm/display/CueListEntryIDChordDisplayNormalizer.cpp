/*
 * Converts between one int32 and a text of two numbers, with the list in the upper 16 bits and the
 * entry in the lower 16. A negative int32 stands for no entry and is shown as "Unset".
 */
#include "norm/display/CueListEntryIDChordDisplayNormalizer.h"

#include <cctype>

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::uint32;

namespace {

const char* const kUnsetText = "Unset";
constexpr int32 kNoEntry = -1;

bool IsDigit(char c) { return isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

ControlPointValue CueListEntryIDChordDisplayNormalizer::Normalize(const ControlPointValue& raw,
                                                                  const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_INT32) return ControlPointValue();
  const int32 chord = raw.GetInt32();
  if (chord < 0) return ControlPointValue(kUnsetText);
  // 196613 is 0x00030005 and gives "3,5". The lower half is read as signed, so 0x0001FFFF gives
  // "1,-1".
  return FormattedText("%i,%i", chord >> 16, static_cast<int>(static_cast<int16>(chord & 0xFFFF)));
}

ControlPointValue CueListEntryIDChordDisplayNormalizer::Denormalize(const ControlPointValue& value,
                                                                    const uint32& flags) const {
  (void)flags;
  // The pointer p walks through this copy, which therefore has to live until both numbers are
  // read.
  const zorbel::String text = TextOf(value).Trimmed();
  if (text.IsEmpty()) return ControlPointValue();
  const char* p = SkipToFirstDigit(text.GetChars());
  if (*p == '\0') return ControlPointValue(kNoEntry);
  // A number beyond 16 bits reads as negative and so as no entry.
  const int16 list = static_cast<int16>(ReadDecimalInteger(p));
  while (IsDigit(*p)) p++;
  while (*p && !IsDigit(*p)) p++;
  const int16 entry = *p ? static_cast<int16>(ReadDecimalInteger(p)) : int16(-1);
  // Both numbers are needed: "3,5" packs to 196613, but "3" leaves entry at -1 and gives no entry.
  if ((list < 0) || (entry < 0)) return ControlPointValue(kNoEntry);
  return ControlPointValue((int32(list) << 16) | int32(entry));
}

}  // namespace orvacommon
