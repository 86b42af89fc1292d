// orvacommon::IndexRange: an inclusive range of 16-bit address tokens, one item of an
// IndexRangeSet.
//
// The range covers every token v with first <= v <= last, compared as signed 16-bit numbers, so
// keyword tokens (0x8000 + keyword number) are negative and order before every index. Its 32-bit
// word is last * 65536 + first taken as unsigned 16 bits; in every byte form a range is first and
// then last, each little-endian, which are the 4 bytes of the word in little-endian order.
//
// Ranges that the text reader and the index-list builder make always hold first <= last; ranges
// read from archives and byte forms are taken as stored and may not (see IsValid).
// A plain value type; any thread may hold one.
#ifndef ORVACOMMON_CONTROLPOINTS_INDEXRANGE_H
#define ORVACOMMON_CONTROLPOINTS_INDEXRANGE_H

#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

class IndexRange {
 public:
  /** Bytes of the flattened form. */
  static constexpr zorbel::uint32 kFlattenedSize = 4;

  /** The range (0, 0). */
  constexpr IndexRange() : first(0), last(0) {}
  constexpr IndexRange(zorbel::int16 firstToken, zorbel::int16 lastToken) : first(firstToken), last(lastToken) {}

  /** The range of a 32-bit word: first from the low half, last from the high half. */
  static constexpr IndexRange FromWord(zorbel::uint32 word) {
    return IndexRange(static_cast<zorbel::int16>(word & 0xFFFF), static_cast<zorbel::int16>(word >> 16));
  }

  /** last * 65536 + (uint16) first. */
  constexpr zorbel::uint32 GetWord() const {
    return (zorbel::uint32(zorbel::uint16(last)) << 16) | zorbel::uint16(first);
  }

  /** True when first <= last. Readers of stored ranges use it to refuse reversed words. */
  constexpr bool IsValid() const { return first <= last; }

  /** last - first + 1: the number of tokens covered, zero or less for a reversed range. */
  constexpr zorbel::int32 GetNumIndices() const { return zorbel::int32(last) - zorbel::int32(first) + 1; }

  constexpr bool Contains(zorbel::int16 token) const { return (first <= token) && (token <= last); }

  constexpr bool operator==(const IndexRange& o) const { return (first == o.first) && (last == o.last); }
  constexpr bool operator!=(const IndexRange& o) const { return !(*this == o); }

  /** The text of the range: one token's text when first equals last; "3-7" when an end is an index;
   *  every keyword listed, "Input,Output,Aux", when both ends are keywords. Tokens are written as
   *  IndexRangeSet::TokenToString writes them. */
  zorbel::String ToString(bool oneBased = false) const;

  /** Reads one item of range-set text (see IndexRangeSet::SetFromString): "a-b" (the "-" after the
   *  first character; the sides in either order, each trimmed and read as a token) or a single
   *  token. A range whose one side is a keyword and whose other is an index, and an empty item,
   *  become (Unknown, Unknown), keyword token 0x8003. Never fails. */
  void SetFromString(const zorbel::String& item, bool oneBased = false);

  /** Writes the 4-byte form (first, then last, little-endian) to out. */
  void Flatten(zorbel::uint8* out) const;
  /** Reads the 4-byte form from in, taken as it stands. */
  void Unflatten(const zorbel::uint8* in);

  zorbel::int16 first;  // lowest token of the range
  zorbel::int16 last;   // highest token of the range (inclusive)
};

}  // namespace orvacommon

#endif
