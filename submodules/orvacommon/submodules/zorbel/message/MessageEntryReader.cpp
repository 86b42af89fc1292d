/*
 * Reads an entry's framing one piece at a time and writes the log lines for refused entries.
 * LocateEntry turns to it once TryReadEntry has declined the framing: ReadName goes first, then
 * ReadTypeAndData, because both continue from the shared mOffset and fill in the same EntryHead. A
 * missing word answers kBadArgument, a length beyond the input kBadData. The Refuse methods log
 * and hand back a status, so a caller can return their result directly.
 */
#include "message/MessageEntryReader.h"

#include "syslog/SysLog.h"

namespace zorbel {
namespace zorbel_message_imp {

namespace {

// The conversions in these formats must agree in number, order and type with the arguments of the
// ZLOG call that uses them. In the two "too long" lines the final pair of numbers is the claimed
// length and the bytes that remained.
constexpr char kNoNameLengthFormat[] =
    "Message %p:  Error reading entry name length! (inputBufferBytes=%u, what=%u i=%u/%u) ret=[%s]\n";
constexpr char kNameTooLongFormat[] =
    "Message %p:  Entry name length too long! (inputBufferBytes=%u, what=%u i=%u/%u nameLength=%u/%u)\n";
constexpr char kNameNotStoredFormat[] =
    "Message %p:  Unable to unflatten entry name! (inputBufferBytes=%u, what=%u i=%u/%u nameLength=%u) ret=[%s]\n";
constexpr char kNoTypeCodeFormat[] =
    "Message %p:  Unable to read entry type code! (inputBufferBytes=%u, what=%u i=%u/%u entryName=[%s] ret=[%s])\n";
constexpr char kNoDataLengthFormat[] =
    "Message %p:  Unable to read data length! (inputBufferBytes=%u, what=%u i=%u/%u tc=%u entryName=[%s]) "
    "ret=[%s]\n";
constexpr char kDataTooLongFormat[] =
    "Message %p:  Data length is too long! (inputBufferBytes=%u, what=%u i=%u/%u tc=%u eLength=%u/%u "
    "entryName=[%s])\n";
constexpr char kNoFieldFormat[] =
    "Message %p:  Unable to create data field object!  (inputBufferBytes=%u, what=%u i=%u/%u tc=%u "
    "entryName=[%s])\n";
constexpr char kFieldNotReadFormat[] =
    "Message %p:  Unable to unflatten data field object!  (inputBufferBytes=%u, what=%u i=%u/%u tc=%u "
    "entryName=[%s] eLength=%u) ret=[%s]\n";

// Turns the typed pointer into the void pointer that %p expects.
const void* Id(const void* object) { return object; }

// Only for the refusal lines: the name as text.
String NameText(const EntryHead& head) { return String(head.name, head.nameFieldLength); }

}  // namespace

status_t EntryReader::ReadName(uint32 i, EntryHead& head) {
  uint32 nameLength = 0;
  if (!ReadWord32At(mBuffer, mNumBytes, mOffset, nameLength)) {
    ZLOG(ZORBEL_LOG_DEBUG, kNoNameLengthFormat, Id(mMessage), mNumBytes, What(), i, mNumEntries,
         kBadArgument.GetText());
    return kBadArgument;
  }
  // Compares with what remains instead of adding to mOffset, since a length such as 0xFFFFFFFF
  // would wrap the sum. With 100 bytes and mOffset at 40, a length of 60 passes and 61 is refused.
  if (nameLength > mNumBytes - mOffset) {
    ZLOG(ZORBEL_LOG_DEBUG, kNameTooLongFormat, Id(mMessage), mNumBytes, What(), i, mNumEntries, nameLength,
         mNumBytes - mOffset);
    return kBadData;
  }
  // Borrowed from the input, not copied: head is good only while the buffer lives.
  head.name = reinterpret_cast<const char*>(mBuffer + mOffset);
  head.nameFieldLength = nameLength;
  mOffset += nameLength;
  return kOK;
}

status_t EntryReader::ReadTypeAndData(uint32 i, EntryHead& head) {
  if (!ReadWord32At(mBuffer, mNumBytes, mOffset, head.typeCode)) {
    ZLOG(ZORBEL_LOG_DEBUG, kNoTypeCodeFormat, Id(mMessage), mNumBytes, What(), i, mNumEntries,
         NameText(head).GetChars(), kBadArgument.GetText());
    return kBadArgument;
  }
  if (!ReadWord32At(mBuffer, mNumBytes, mOffset, head.dataLength)) {
    ZLOG(ZORBEL_LOG_DEBUG, kNoDataLengthFormat, Id(mMessage), mNumBytes, What(), i, mNumEntries, head.typeCode,
         NameText(head).GetChars(), kBadArgument.GetText());
    return kBadArgument;
  }
  // A length of zero passes even at the very end of the input; data then points just past the last
  // byte and must not be read.
  if (head.dataLength > mNumBytes - mOffset) {
    ZLOG(ZORBEL_LOG_DEBUG, kDataTooLongFormat, Id(mMessage), mNumBytes, What(), i, mNumEntries, head.typeCode,
         head.dataLength, mNumBytes - mOffset, NameText(head).GetChars());
    return kBadData;
  }
  head.data = mBuffer + mOffset;
  mOffset += head.dataLength;
  return kOK;
}

status_t EntryReader::RefuseName(uint32 i, const EntryHead& head, status_t ret) const {
  ZLOG(ZORBEL_LOG_DEBUG, kNameNotStoredFormat, Id(mMessage), mNumBytes, What(), i, mNumEntries, head.nameFieldLength,
       ret.GetText());
  return ret;
}

status_t EntryReader::RefuseField(uint32 i, const EntryHead& head) const {
  ZLOG(ZORBEL_LOG_DEBUG, kNoFieldFormat, Id(mMessage), mNumBytes, What(), i, mNumEntries, head.typeCode,
       NameText(head).GetChars());
  return kBadData;
}

status_t EntryReader::RefuseData(uint32 i, const EntryHead& head, status_t ret) const {
  ZLOG(ZORBEL_LOG_DEBUG, kFieldNotReadFormat, Id(mMessage), mNumBytes, What(), i, mNumEntries, head.typeCode,
       NameText(head).GetChars(), head.dataLength, ret.GetText());
  return ret;
}

}  // namespace zorbel_message_imp
}  // namespace zorbel
