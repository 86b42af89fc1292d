// The pieces of the Message byte form ('PM00', little-endian) that the Message, its fields and its
// data arrays share: the wire constants, the little-endian word access, and the size and write
// passes that work on 64-bit sizes and return where they stopped.
//
// The writers return the end of what they wrote so that a length word that precedes nested data
// (an entry's data length, a nested Message's size) is patched in after the data is written:
// flattening a Message then costs one size pass (FlattenedSize, which the caller needs for its
// buffer) and one write pass, however deeply Messages nest. Sizes are summed in 64 bits; a public
// FlattenedSize() clamps them to kFlattenedSizeTooLarge, which FlattenToByteBuffer refuses.
//
// Internal to the message area; used by one thread at a time like the Message it reads.
#ifndef ZORBEL_MESSAGE_MESSAGEBYTEFORMAT_H
#define ZORBEL_MESSAGE_MESSAGEBYTEFORMAT_H

#include <cstring>

#include "message/Point.h"
#include "message/Rect.h"
#include "message/TypeCodes.h"
#include "support/SmallCopy.h"
#include "support/ZorbelSupport.h"
#include "util/Flattenable.h"
#include "util/String.h"

namespace zorbel {

class FlatCountable;
class Message;

namespace zorbel_message_imp {

class AbstractDataArray;
class MessageField;

/** The first word of every flattened Message. */
constexpr uint32 kMessageProtocolWord = FourCC("PM00");
/** Protocol word, what code and entry count. */
constexpr uint32 kMessageHeaderSize = 12;
/** Per entry besides the name's characters and the data: name length word, the name's NUL, type
 *  code word and data length word. */
constexpr uint32 kEntryOverheadSize = 13;
/** The size of an empty Message: what a null item of a Message array is written as, so that the
 *  reader can read it back (as an empty Message). */
constexpr uint32 kEmptyMessageSize = kMessageHeaderSize;
/** How deeply the reader lets Messages nest inside each other; deeper input is refused with
 *  kBadData, so that a crafted datagram cannot exhaust the reading thread's stack. */
constexpr uint32 kMaxMessageNestingDepth = 64;

inline void WriteWord32(uint8* out, uint32 value) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the byte form is little-endian");
  memcpy(out, &value, sizeof(value));
}

inline uint32 ReadWord32(const uint8* in) {
  uint32 value;
  memcpy(&value, in, sizeof(value));
  return value;
}

/** The readers' one way to take a count, size or code word from untrusted bytes: reads the word at
 *  offset and steps offset past it, or answers false (nothing read, offset kept) when fewer than
 *  four of the numBytes remain. offset must not be past numBytes. */
inline bool ReadWord32At(const uint8* buffer, uint32 numBytes, uint32& offset, uint32& outWord) {
  if (numBytes - offset < 4) return false;
  outWord = ReadWord32(buffer + offset);
  offset += 4;
  return true;
}

/** A 64-bit size as the uint32 of FlattenedSize(): sizes that do not fit become
 *  kFlattenedSizeTooLarge. */
inline uint32 ClampFlattenedSize(uint64 size) {
  return (size >= kFlattenedSizeTooLarge) ? kFlattenedSizeTooLarge : uint32(size);
}

/** The flattened size of one item of the codes whose items all have one size (bool, the
 *  integers, float, double, pointer, Point, Rect); 0 for every other code. */
constexpr uint32 FixedItemFlatSize(uint32 typeCode) {
  switch (typeCode) {
    case kBoolTypeCode:
    case kInt8TypeCode: return 1;
    case kInt16TypeCode: return 2;
    case kInt32TypeCode:
    case kFloatTypeCode: return 4;
    case kInt64TypeCode:
    case kDoubleTypeCode:
    case kPointTypeCode: return 8;
    case kPointerTypeCode: return uint32(sizeof(void*));
    case kRectTypeCode: return 16;
    default: return 0;
  }
}

/** The exact flattened size of a Message, unclamped. */
uint64 GetMessageFlatSize(const Message& message);
/** The size of a field's entry data (0 for an empty field). */
uint64 GetFieldDataFlatSize(const MessageField& field);
/** The size of an array's data form. */
uint64 GetArrayDataFlatSize(const AbstractDataArray& array);

/** Writes the flattened Message at out; returns the end of what was written. */
uint8* WriteMessage(const Message& message, uint8* out);
/** WriteMessage into the bytes from out to end, for a writer that knows the size the Message had
 *  earlier but not whether it changed since: null, with the bytes before end written over, when
 *  the Message does not fit (nothing is written past end). retSkippedFields is set when the
 *  Message holds fields that are not written. */
uint8* WriteMessageWithin(const Message& message, uint8* out, const uint8* end, bool& retSkippedFields);
/** Writes a field's entry data; returns its end. */
uint8* WriteFieldData(const MessageField& field, uint8* out);
/** Writes the data form of the first min(count, maxItems) items of an array of the class of
 *  typeCode (its own TypeCode()); returns its end. */
uint8* WriteArrayData(const AbstractDataArray& array, uint32 typeCode, uint8* out, uint32 maxItems);

/** Writers of single items in their data form; each returns the end of what it wrote. A Point is
 *  x then y, a Rect left, top, right, bottom (floats); a String item is its length + 1, its
 *  characters and a NUL; a raw item is its size word and its bytes (a null item: size 0); a nested
 *  Message item is its size word and its bytes (a null item: an empty Message). The small ones are
 *  inline: they run once per field of every Message written or read. */
inline uint8* WritePoint(const Point& point, uint8* out) {
  memcpy(out, &point.x, 4);
  memcpy(out + 4, &point.y, 4);
  return out + 8;
}
inline uint8* WriteRect(const Rect& rect, uint8* out) {
  memcpy(out, &rect.left, 4);
  memcpy(out + 4, &rect.top, 4);
  memcpy(out + 8, &rect.right, 4);
  memcpy(out + 12, &rect.bottom, 4);
  return out + 16;
}
/** The readers of a Point (8 bytes at in) and a Rect (16 bytes at in). */
inline void ReadPoint(const uint8* in, Point& point) {
  memcpy(&point.x, in, 4);
  memcpy(&point.y, in + 4, 4);
}
inline void ReadRect(const uint8* in, Rect& rect) {
  memcpy(&rect.left, in, 4);
  memcpy(&rect.top, in + 4, 4);
  memcpy(&rect.right, in + 8, 4);
  memcpy(&rect.bottom, in + 12, 4);
}
inline uint8* WriteStringItem(const String& s, uint8* out) {
  const uint32 length = s.Length();
  WriteWord32(out, length + 1);
  CopySmall(out + 4, s.GetChars(), length + 1);  // the characters and their NUL
  return out + 4 + length + 1;
}
uint8* WriteRawItem(const FlatCountable* item, uint8* out);
uint8* WriteMessageItem(const Message* item, uint8* out);
/** The bytes of a raw item after its size word. */
uint64 GetRawItemFlatSize(const FlatCountable* item);
/** The bytes of a nested Message item including its size word. */
uint64 GetMessageItemFlatSize(const Message* item);

/** The data size and the writer of a field holding one inline item. */
uint64 GetSingleItemFlatSize(const MessageField& field);
uint8* WriteSingleItem(const MessageField& field, uint8* out);

/** True when a field of this code is written into the byte form at all: pointers and tags mean
 *  nothing outside the process. */
inline bool IsFlattenableTypeCode(uint32 typeCode) {
  return typeCode != kPointerTypeCode && typeCode != kTagTypeCode;
}

}  // namespace zorbel_message_imp
}  // namespace zorbel

#endif
