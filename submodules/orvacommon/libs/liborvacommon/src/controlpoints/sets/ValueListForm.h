// The value list form: the byte form of an ordered list of control point values that the list,
// table and filter value sets write behind their two leading fields, and that the address facts
// archive keeps its values in.
//
//   offset 0: uint32 count of values the list stands for (little-endian);
//   then items until count values are accounted for: a flattened ControlPointValue (its header
//   byte has bit 7 clear), or a repeat byte 0x80..0xFF standing for 1..128 further copies of the
//   most recent flattened value. A repeat byte never begins a list.
//
// The writer is IControlPointValueSet::FlattenValues; the reader is below. Plain functions
// without state; any thread may call them on objects it owns.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_VALUELISTFORM_H
#define ORVACOMMON_CONTROLPOINTS_SETS_VALUELISTFORM_H

#include "controlpoints/ControlPointValue.h"
#include "support/ZorbelSupport.h"
#include "util/Queue.h"

namespace orvacommon {

/** Bytes of the count in front of the items. */
constexpr zorbel::uint32 kValueListCountSize = 4;
/** The lowest repeat byte (one further copy). */
constexpr zorbel::uint8 kValueListRepeatByte = 0x80;
/** Copies one repeat byte stands for at most (byte 0xFF). */
constexpr zorbel::uint32 kValueListMaxCopiesPerRepeatByte = 128;

/** Appends the values of one value list to list, which may already hold values, keeping a run of
 *  copies as one value: runEnds stays empty while every value of the list stands for one, and
 *  once a repeat byte is read it holds, for every value of the list, the number of values the
 *  list stands for up to and including that value's copies (so that memory follows the bytes:
 *  a repeat byte stands for 128 values).
 *  - fewer than 4 bytes: success, list unchanged;
 *  - "Bad Data", list unchanged: a count that overflows 32 bits together with the values already
 *    in the list, or one that the bytes after it cannot encode (so that a few bytes cannot make
 *    the list grow by billions of items);
 *  - otherwise the values are decoded one by one, the list growing with them (room is made ahead
 *    for at most 4096 of them, so a claimed count costs no memory by itself).
 *    "Bad Data" for a repeat byte first, for a value or repeat past the count, for leftover bytes
 *    and for data that ends before the count is reached; a value that cannot be read gives the
 *    value reader's status; "Out of Memory" when the list cannot grow. After any failure the list
 *    and runEnds are as they were. */
zorbel::status_t UnflattenControlPointValues(zorbel::Queue<ControlPointValue>& list,
                                             zorbel::Queue<zorbel::uint32>& runEnds, const zorbel::uint8* data,
                                             zorbel::uint32 size);

class IControlPointValueSet;

/** Bytes of the two signed 32-bit fields (repeat index, reported size) that begin the list value
 *  set form. */
constexpr zorbel::uint32 kListValueSetHeaderSize = 8;

/** The list value set form of what set's walk gives, with repeat index and reported size both -1:
 *  the form in which views of values (table and filter value sets) travel, so that a receiver
 *  rebuilds a list value set holding exactly those values. The size is the header plus
 *  IControlPointValueSet::ValuesFlattenedSize; the writer answers the first value that failed to
 *  flatten (its payload unarchivable), else success. */
zorbel::uint32 OpenListValueSetFlattenedSize(const IControlPointValueSet& set);
zorbel::status_t FlattenAsOpenListValueSet(const IControlPointValueSet& set, zorbel::uint8* buffer);

/** Little-endian 32-bit helpers of the set byte forms. */
inline void WriteValueSetInt32(zorbel::uint8* p, zorbel::uint32 v) {
  p[0] = zorbel::uint8(v);
  p[1] = zorbel::uint8(v >> 8);
  p[2] = zorbel::uint8(v >> 16);
  p[3] = zorbel::uint8(v >> 24);
}
inline zorbel::uint32 ReadValueSetInt32(const zorbel::uint8* p) {
  return zorbel::uint32(p[0]) | (zorbel::uint32(p[1]) << 8) | (zorbel::uint32(p[2]) << 16) |
         (zorbel::uint32(p[3]) << 24);
}

}  // namespace orvacommon

#endif
