/*
 * Converts a range of signed 16-bit tokens to and from text and a four-byte form. Negative tokens
 * are keywords and the others are indices; the text form treats ranges of the two differently, and
 * single tokens are converted by IndexRangeSet.
 */
#include "controlpoints/IndexRange.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/IndexRangeSet.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;

namespace {
constexpr char kRangeDash[] = "-";
constexpr char kKeywordListSeparator[] = ",";
}  // namespace

String IndexRange::ToString(bool oneBased) const {
  String result = IndexRangeSet::TokenToString(first, oneBased);
  if (last == first) return result;
  if ((first >= 0) || (last >= 0)) {
    result += kRangeDash;
    result += IndexRangeSet::TokenToString(last, oneBased);
  } else {
    // A keyword range has no "-" form that reads back as keywords: list every keyword instead.
    for (int32 t = int32(first) + 1; t <= last; t++) {
      result += kKeywordListSeparator;
      result += IndexRangeSet::TokenToString(static_cast<int16>(t), oneBased);
    }
  }
  return result;
}

void IndexRange::SetFromString(const String& item, bool oneBased) {
  // The search starts at position 1 so that a leading minus is read as a sign: "-3" is a single
  // token, while "1-5" splits at its dash.
  const int32 dash = item.IndexOf('-', 1);
  if (dash < 1) {
    first = last = IndexRangeSet::TokenFromString(item.Trimmed(), oneBased);
    return;
  }
  int16 a = IndexRangeSet::TokenFromString(item.Substring(0, uint32(dash)).Trimmed(), oneBased);
  int16 b = IndexRangeSet::TokenFromString(item.Substring(uint32(dash) + 1).Trimmed(), oneBased);
  // A range cannot run from a keyword to an index, so mixed signs collapse to the single token
  // CPK_Unknown.
  if ((a < 0) != (b < 0)) a = b = static_cast<int16>(CPK_Unknown);
  // The ends are put in ascending order, so "7-3" gives the same range as "3-7".
  first = (a < b) ? a : b;
  last = (a < b) ? b : a;
}

// Writes exactly four bytes, low byte first whatever the host's byte order: first 1 and last -2
// give 01 00 FE FF.
void IndexRange::Flatten(uint8* out) const {
  const uint16 f = uint16(first);
  const uint16 l = uint16(last);
  out[0] = static_cast<uint8>(f & 0xFF);
  out[1] = static_cast<uint8>(f >> 8);
  out[2] = static_cast<uint8>(l & 0xFF);
  out[3] = static_cast<uint8>(l >> 8);
}

void IndexRange::Unflatten(const uint8* in) {
  first = static_cast<int16>(uint16(in[0] | (uint16(in[1]) << 8)));
  last = static_cast<int16>(uint16(in[2] | (uint16(in[3]) << 8)));
}

}  // namespace orvacommon
