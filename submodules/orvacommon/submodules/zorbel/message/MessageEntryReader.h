// The reading of a flattened Message's entries that Message::Unflatten and SteppedMessageReader
// share, so that both give the same fields, the same refusals and the same refusal lines: the
// framing of an entry checked against the bytes that remain (EntryReader), the field the entry
// goes into (LocateEntry), the reading of its data (ReadLocatedEntry), and the depth of the Message
// reads the thread is in (which bounds nesting).
//
// Internal to the message area; used by one thread at a time like the Message it reads.
#ifndef ZORBEL_MESSAGE_MESSAGEENTRYREADER_H
#define ZORBEL_MESSAGE_MESSAGEENTRYREADER_H

#include <cstring>

#include "message/Message.h"
#include "message/MessageByteFormat.h"
#include "support/HashFunctions.h"
#include "support/ZeroBytes.h"

namespace zorbel {
namespace zorbel_message_imp {

/** How deeply the Message reads running on this thread nest: 1 inside the outermost read. */
inline thread_local uint32 tMessageReadDepth = 0;

/** Sets the thread's read depth for its lifetime, and puts back the one before: a read raises it
 *  by one, a reader that keeps its own stack of levels sets it to the level it works on. */
class ScopedMessageReadDepth {
 public:
  explicit ScopedMessageReadDepth(uint32 depth) : mBefore(tMessageReadDepth) { tMessageReadDepth = depth; }
  ~ScopedMessageReadDepth() { tMessageReadDepth = mBefore; }
  ScopedMessageReadDepth(const ScopedMessageReadDepth&) = delete;
  ScopedMessageReadDepth& operator=(const ScopedMessageReadDepth&) = delete;

 private:
  uint32 mBefore;
};

/** What NumItemsInData answers when only the array's reader can tell. */
constexpr uint32 kCountedByArray = 0xFFFFFFFF;

/** How many items a field finds in data of numBytes for typeCode before it reads them: one is
 *  read as a single item, any other number as an array. */
inline uint32 NumItemsInData(uint32 typeCode, const uint8* buffer, uint32 numBytes) {
  if (const uint32 itemSize = FixedItemFlatSize(typeCode)) return numBytes / itemSize;
  // Nested Messages have no count word: one item exactly when the first size word spans the rest.
  if (typeCode == kMessageTypeCode) return (numBytes >= 4 && ReadWord32(buffer) == numBytes - 4) ? 1 : kCountedByArray;
  return (numBytes >= 4) ? ReadWord32(buffer) : kCountedByArray;
}

/** Every entry takes at least its name length, type code and data length words. */
constexpr uint32 kMinEntrySize = 12;

/** The framing of one entry: the name (its characters up to the first NUL, all of them when there
 *  is none), the type code and the data. */
struct EntryHead {
  const char* name = nullptr;
  uint32 nameFieldLength = 0;  // bytes the name takes in the entry
  uint32 typeCode = 0;
  const uint8* data = nullptr;
  uint32 dataLength = 0;
};

/** Reads entry framings one after the other from a Message's byte form, checking every length
 *  against the bytes that remain and logging each refusal with the Message's own line. */
class EntryReader {
 public:
  EntryReader(const Message* message, const uint8* buffer, uint32 numBytes, uint32 numEntries)
      : mMessage(message), mBuffer(buffer), mNumBytes(numBytes), mNumEntries(numEntries) {}

  uint32 Offset() const { return mOffset; }
  void SetOffset(uint32 offset) { mOffset = offset; }
  const uint8* Buffer() const { return mBuffer; }
  uint32 NumBytes() const { return mNumBytes; }
  uint32 NumEntries() const { return mNumEntries; }

  /** TryReadEntry for a reader that keeps its own position: p, which is advanced past the entry,
   *  and left, the bytes from there to the end of the input, which shrinks with it. */
  static bool TryReadEntryAt(const uint8*& p, uint32& left, EntryHead& head) {
    if (left < kMinEntrySize) return false;
    const uint32 nameLength = ReadWord32(p);
    if (nameLength > left - kMinEntrySize) return false;
    const uint32 dataLength = ReadWord32(p + 8 + nameLength);
    if (dataLength > left - kMinEntrySize - nameLength) return false;
    head.name = reinterpret_cast<const char*>(p + 4);
    head.nameFieldLength = nameLength;
    head.typeCode = ReadWord32(p + 4 + nameLength);
    head.dataLength = dataLength;
    head.data = p + kMinEntrySize + nameLength;
    const uint32 size = kMinEntrySize + nameLength + dataLength;
    p += size;
    left -= size;
    return true;
  }

  /** The whole framing of the next entry at once, when it is sound (the usual case); false, with
   *  nothing read, when one of its words is missing or a length runs past the input: ReadName and
   *  ReadTypeAndData then read it word by word and say which. */
  bool TryReadEntry(EntryHead& head) {
    const uint8* p = mBuffer + mOffset;
    uint32 left = mNumBytes - mOffset;
    if (!TryReadEntryAt(p, left, head)) return false;
    mOffset = mNumBytes - left;
    return true;
  }

  /** The name of entry i. */
  status_t ReadName(uint32 i, EntryHead& head);
  /** The type code and the data of entry i, whose name has been read. */
  status_t ReadTypeAndData(uint32 i, EntryHead& head);

  /** The refusal lines of entry i: its name could not be stored, no field could be made for it,
   *  its data did not read. Each answers the status it is given (RefuseField: kBadData). */
  status_t RefuseName(uint32 i, const EntryHead& head, status_t ret) const;
  status_t RefuseField(uint32 i, const EntryHead& head) const;
  status_t RefuseData(uint32 i, const EntryHead& head, status_t ret) const;

 private:
  uint32 What() const { return mMessage->What(); }

  const Message* mMessage;
  const uint8* mBuffer;
  uint32 mNumBytes;
  uint32 mNumEntries;
  uint32 mOffset = kMessageHeaderSize;
};

/** The number of characters of the entry's name: up to its first NUL, all of them when there is
 *  none. */
inline uint32 NameLength(const EntryHead& head) {
  if (head.nameFieldLength <= 8) {
    // Most names are short: their first NUL is found in one word of eight bytes (an entry's name
    // is followed by eight bytes of type code and data length).
    uint64 word;
    memcpy(&word, head.name, 8);
    const uint64 zeroBytes = FlagZeroBytes(word);
    const uint32 firstNul = zeroBytes ? FirstZeroByte(zeroBytes) : 8;
    return firstNul < head.nameFieldLength ? firstNul : head.nameFieldLength;
  }
  const void* nul = memchr(head.name, 0, head.nameFieldLength);
  return nul ? uint32(static_cast<const char*>(nul) - head.name) : head.nameFieldLength;
}

/** The name of a whole entry as the table stores it, straight from the bytes. */
struct EntryName {
  explicit EntryName(const EntryHead& head) : chars(head.name), length(NameLength(head)) {}
  bool Matches(const String& key) const { return key.Length() == length && memcmp(key.GetChars(), chars, length) == 0; }
  status_t Store(String& key) {
    if (length < 8) {  // eight bytes follow every entry's name
      key.SetShortFromPaddedChars(chars, length);
      return kOK;
    }
    const status_t stored = key.SetFromChars(chars, length);
    refused = stored.IsError();
    return stored;
  }
  const char* chars;
  uint32 length;
  bool refused = false;
};

/** A refused data of entry i: logged, and the table emptied (ClearRefusedFields). */
inline status_t RefuseEntryData(MessageFieldTable& fields, const EntryReader& reader, uint32 i, const EntryHead& head,
                                status_t ret) {
  reader.RefuseData(i, head, ret);
  ClearRefusedFields(fields);
  return ret;
}

/** Entry i as the general reading finds it: its framing, and the field its data goes into (null
 *  when none could be found or made: ReadLocatedEntry refuses it with nameRefused and status). */
struct LocatedEntry {
  EntryHead head;
  MessageField* field = nullptr;
  bool isNew = false;
  bool nameRefused = false;
  status_t status;
};

/** Reads the framing of entry i at the reader's position and finds or makes its field: a refusal
 *  of the framing (logged) is returned; otherwise kOK with entry filled in, to be read with
 *  ReadLocatedEntry. A whole framing (the usual case) is looked up, and its name stored, straight
 *  from the bytes; a broken one is read word by word, which says what is wrong with it. */
inline status_t LocateEntry(MessageFieldTable& fields, EntryReader& reader, uint32 i, LocatedEntry& entry) {
  EntryHead& head = entry.head;
  if (reader.TryReadEntry(head)) {
    EntryName name(head);
    const uint32 hash = MessageFieldTable::StoredHashOf(MurmurHash2(name.chars, name.length, 0));  // as String::HashCode
    entry.field = fields.FindOrAppend(
        hash, [&name](const String& key) { return name.Matches(key); }, [&name](String& key) { return name.Store(key); },
        entry.isNew, entry.status);
    entry.nameRefused = name.refused;
    return kOK;
  }
  ZRETURN_ON_ERROR(reader.ReadName(i, head));
  String name;  // holds the name until the table takes it over
  const status_t stored = name.SetFromChars(head.name, head.nameFieldLength);
  if (stored.IsError()) return reader.RefuseName(i, head, stored);
  ZRETURN_ON_ERROR(reader.ReadTypeAndData(i, head));
  entry.field = fields.GetOrPutTakingKey(std::move(name), entry.isNew);
  if (entry.field && entry.isNew) entry.field->ResetToEmpty(head.typeCode);
  return kOK;
}

/** The data of a located entry i into its field, as Message::Unflatten reads it: a new field
 *  reads it as new, a repeated name of the same type again in place, of another type it is
 *  refused; a refused data (logged) empties the table. */
status_t ReadLocatedEntry(MessageFieldTable& fields, const EntryReader& reader, uint32 i, const LocatedEntry& entry);

}  // namespace zorbel_message_imp
}  // namespace zorbel

#endif
