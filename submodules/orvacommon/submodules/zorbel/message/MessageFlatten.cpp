// The byte form of a Message and of its fields: size, writer and reader.
//
// The reader faces bytes from any host on the network (discovery datagrams are read before
// anything is known of their sender), so every length it is given is checked against the bytes
// that remain before it is used, every refusal logs one debug line, and nesting is bounded.
#include <cstring>

#include "message/FlatCountableRefDataArray.h"
#include "message/Message.h"
#include "message/MessageByteFormat.h"
#include "syslog/SysLog.h"
#include "util/NestCount.h"

namespace zorbel {

using zorbel_message_imp::AbstractDataArray;
using zorbel_message_imp::AbstractDataArrayRef;
using zorbel_message_imp::MessageField;

namespace {

constexpr char kEmptyFieldSizeText[] = "SingleFlattenedSize() called on empty field";
constexpr char kEmptyFieldFlattenText[] = "SingleFlatten() called on empty field";

constexpr char kNoProtocolFormat[] =
    "Message %p:  Couldn't read message protocol version! (inputBufferBytes=%u) ret=[%s]\n";
constexpr char kBadProtocolFormat[] = "Message %p:  Unexpected message protocol version %u (inputBufferBytes=%u)\n";
constexpr char kNoWhatFormat[] = "Message %p:  Couldn't read what-code! (inputBufferBytes=%u) ret=[%s]\n";
constexpr char kNoEntryCountFormat[] =
    "Message %p:  Couldn't read number-of-entries! (inputBufferBytes=%u, what=%u) ret=[%s]\n";
constexpr char kTooManyEntriesFormat[] =
    "Message %p:  Entries-count is larger than the input buffer could possibly represent! (inputBufferBytes=%u, "
    "what=%u numEntries=%u, maxPossibleEntries=%u)\n";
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
constexpr char kNestedTooDeepFormat[] =
    "Message %p:  Messages nested too deeply! (inputBufferBytes=%u, maxNestingDepth=%u)\n";

// How many Messages this thread is reading right now, one inside the other.
thread_local NestCount tReadNesting;

const void* Id(const void* object) { return object; }

// Whether the writer writes a field: not when it holds no item storage at all (a field whose first
// add failed), and not when its items mean nothing outside the process.
bool IsFieldWritten(const MessageField& field) {
  switch (field.GetState()) {
    case MessageField::kStateInline: return zorbel_message_imp::IsFlattenableTypeCode(field.TypeCode());
    case MessageField::kStateArray: return field.GetArray()->IsFlattenable();
    default: return false;
  }
}

// The size and the writer of a raw-data item (a byte buffer or another flattenable object stored
// under its own code). A null item is written as an empty one.
uint64 RawItemFlatSize(const FlatCountable* item) {
  if (item == nullptr) return 0;
  if (const Message* m = dynamic_cast<const Message*>(item)) return zorbel_message_imp::GetMessageFlatSize(*m);
  return item->FlattenedSize();
}

}  // namespace

namespace zorbel_message_imp {

uint8* WriteRawItem(const FlatCountable* item, uint8* out) {
  uint8* data = out + 4;
  uint8* end = data;
  if (const Message* m = dynamic_cast<const Message*>(item)) {
    end = WriteMessage(*m, data);
  } else if (item != nullptr) {
    const uint32 size = item->FlattenedSize();
    item->Flatten(data);
    end = data + size;
  }
  WriteWord32(out, uint32(end - data));
  return end;
}

uint64 GetRawItemFlatSize(const FlatCountable* item) { return RawItemFlatSize(item); }

uint8* WritePoint(const Point& point, uint8* out) {
  memcpy(out, &point.x, 4);
  memcpy(out + 4, &point.y, 4);
  return out + 8;
}

uint8* WriteRect(const Rect& rect, uint8* out) {
  memcpy(out, &rect.left, 4);
  memcpy(out + 4, &rect.top, 4);
  memcpy(out + 8, &rect.right, 4);
  memcpy(out + 12, &rect.bottom, 4);
  return out + 16;
}

void ReadPoint(const uint8* in, Point& point) {
  memcpy(&point.x, in, 4);
  memcpy(&point.y, in + 4, 4);
}

void ReadRect(const uint8* in, Rect& rect) {
  memcpy(&rect.left, in, 4);
  memcpy(&rect.top, in + 4, 4);
  memcpy(&rect.right, in + 8, 4);
  memcpy(&rect.bottom, in + 12, 4);
}

uint8* WriteStringItem(const String& s, uint8* out) {
  const uint32 length = s.Length();
  WriteWord32(out, length + 1);
  memcpy(out + 4, s.GetChars(), length + 1);  // the characters and their NUL
  return out + 4 + length + 1;
}

// A nested Message item: its size word, then its bytes; a null item as an empty Message.
uint8* WriteMessageItem(const Message* item, uint8* out) {
  uint8* data = out + 4;
  uint8* end;
  if (item) {
    end = WriteMessage(*item, data);
  } else {
    WriteWord32(data, kMessageProtocolWord);
    WriteWord32(data + 4, 0);
    WriteWord32(data + 8, 0);
    end = data + kEmptyMessageSize;
  }
  WriteWord32(out, uint32(end - data));
  return end;
}

uint64 GetMessageItemFlatSize(const Message* item) {
  return 4 + (item ? GetMessageFlatSize(*item) : kEmptyMessageSize);
}

uint64 GetMessageFlatSize(const Message& message) {
  uint64 size = kMessageHeaderSize;
  for (HashtableIterator<String, MessageField> it(message.GetFieldTable(), ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    const MessageField& field = it.GetValue();
    if (IsFieldWritten(field)) size += kEntryOverheadSize + it.GetKey().Length() + GetFieldDataFlatSize(field);
  }
  return size;
}

uint8* WriteMessage(const Message& message, uint8* out) {
  WriteWord32(out, kMessageProtocolWord);
  WriteWord32(out + 4, message.What());
  uint8* p = out + kMessageHeaderSize;
  uint32 numWritten = 0;
  for (HashtableIterator<String, MessageField> it(message.GetFieldTable(), ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    const MessageField& field = it.GetValue();
    if (!IsFieldWritten(field)) continue;
    p = WriteStringItem(it.GetKey(), p);  // the name: its length + 1, its characters and a NUL
    WriteWord32(p, field.TypeCode());
    uint8* data = p + 8;
    uint8* end = WriteFieldData(field, data);
    WriteWord32(p + 4, uint32(end - data));
    p = end;
    numWritten++;
  }
  WriteWord32(out + 8, numWritten);
  return p;
}

uint64 GetFieldDataFlatSize(const MessageField& field) {
  switch (field.GetState()) {
    case MessageField::kStateInline: return GetSingleItemFlatSize(field);
    case MessageField::kStateArray: return GetArrayDataFlatSize(*field.GetArray());
    default: return 0;
  }
}

uint8* WriteFieldData(const MessageField& field, uint8* out) {
  switch (field.GetState()) {
    case MessageField::kStateInline: return WriteSingleItem(field, out);
    case MessageField::kStateArray: return WriteArrayData(*field.GetArray(), out, 0xFFFFFFFF);
    default: return out;
  }
}

// ---- One inline item -------------------------------------------------------------------------
namespace {

const Message* InlineMessage(const MessageField& field) {
  return static_cast<const MessageRef*>(field.GetItemAddress(0))->GetItemPointer();
}

const FlatCountable* InlineFlat(const MessageField& field) {
  return static_cast<const FlatCountableRef*>(field.GetItemAddress(0))->GetItemPointer();
}

}  // namespace

uint64 GetSingleItemFlatSize(const MessageField& field) {
  switch (field.TypeCode()) {
    case kStringTypeCode: return uint64(field.GetInlineItemAsString().Length()) + 9;
    case kMessageTypeCode: return GetMessageItemFlatSize(InlineMessage(field));
    case kPointerTypeCode:
    case kTagTypeCode: return 0;  // never written
    default: break;
  }
  if (const uint32 itemSize = FixedItemFlatSize(field.TypeCode())) return itemSize;
  return 8 + RawItemFlatSize(InlineFlat(field));
}

uint8* WriteSingleItem(const MessageField& field, uint8* out) {
  switch (field.TypeCode()) {
    case kBoolTypeCode: *out = field.GetInlineItemAsBool() ? 1 : 0; return out + 1;
    case kInt8TypeCode:
    case kInt16TypeCode:
    case kInt32TypeCode:
    case kInt64TypeCode:
    case kFloatTypeCode:
    case kDoubleTypeCode: {
      // The host is little-endian like the byte form: the value's bytes are its form.
      const uint32 size = MessageField::GetStoredItemSize(field.TypeCode());
      memcpy(out, field.GetItemAddress(0), size);
      return out + size;
    }
    case kPointTypeCode: return WritePoint(field.GetInlineItemAsPoint(), out);
    case kRectTypeCode: return WriteRect(field.GetInlineItemAsRect(), out);
    case kStringTypeCode: {
      WriteWord32(out, 1);
      return WriteStringItem(field.GetInlineItemAsString(), out + 4);
    }
    case kMessageTypeCode: return WriteMessageItem(InlineMessage(field), out);
    case kPointerTypeCode:
    case kTagTypeCode: return out;  // never written
    default:
      WriteWord32(out, 1);
      return WriteRawItem(InlineFlat(field), out + 4);
  }
}

// ---- MessageField ---------------------------------------------------------------------------

uint32 MessageField::SingleFlattenedSize() const {
  if (mState != kStateInline) InvalidState(kEmptyFieldSizeText);
  return ClampFlattenedSize(GetSingleItemFlatSize(*this));
}

void MessageField::SingleFlatten(uint8* buffer) const {
  if (mState != kStateInline) InvalidState(kEmptyFieldFlattenText);
  (void)WriteSingleItem(*this, buffer);
}

uint32 MessageField::FlattenedSize() const {
  if (mState == kStateArray) return mStorage.array()->FlattenedSize();
  return SingleFlattenedSize();
}

void MessageField::Flatten(uint8* buffer) const {
  if (mState == kStateArray) {
    mStorage.array()->Flatten(buffer);
  } else {
    SingleFlatten(buffer);
  }
}

status_t MessageField::Unflatten(const uint8* buffer, uint32 numBytes) {
  Clear();

  // How many items the data holds; kAskArray when only the array reader can tell.
  constexpr uint32 kAskArray = 0xFFFFFFFF;
  uint32 numItems;
  if (const uint32 itemSize = FixedItemFlatSize(mTypeCode)) {
    numItems = numBytes / itemSize;
  } else if (mTypeCode == kMessageTypeCode) {
    // No count word: one item exactly when the first size word spans the rest of the data.
    numItems = (numBytes >= 4 && ReadWord32(buffer) == numBytes - 4) ? 1 : kAskArray;
  } else {
    numItems = (numBytes >= 4) ? ReadWord32(buffer) : kAskArray;
  }
  if (numItems == 1) return SingleUnflatten(buffer, numBytes);

  AbstractDataArrayRef array = CreateDataArray(mTypeCode);
  if (array() == nullptr) return kOutOfMemory;
  ZRETURN_ON_ERROR(array()->Unflatten(buffer, numBytes));
  mState = kStateArray;
  mInlineKind = kKindReference;
  new (&mStorage.array) AbstractDataArrayRef(std::move(array));
  return kOK;
}

status_t MessageField::SingleUnflatten(const uint8* buffer, uint32 numBytes) {
  Clear();
  switch (mTypeCode) {
    case kBoolTypeCode: {
      if (numBytes < 1) return kBadData;
      const bool value = (buffer[0] != 0);
      SetInlineItem(&value, sizeof(value));
      return kOK;
    }
    case kInt8TypeCode:
    case kInt16TypeCode:
    case kInt32TypeCode:
    case kInt64TypeCode:
    case kFloatTypeCode:
    case kDoubleTypeCode: {
      // The value from its first bytes; bytes after them are not looked at.
      const uint32 size = GetStoredItemSize(mTypeCode);
      if (numBytes < size) return kBadData;
      uint64 value = 0;
      memcpy(&value, buffer, size);
      SetInlineItem(&value, size);
      return kOK;
    }
    case kPointTypeCode: {
      if (numBytes < 8) return kBadData;
      Point p;
      ReadPoint(buffer, p);
      SetInlineItem(&p, sizeof(p));
      return kOK;
    }
    case kRectTypeCode: {
      if (numBytes < 16) return kBadData;
      Rect r;
      ReadRect(buffer, r);
      SetInlineItem(&r, sizeof(r));
      return kOK;
    }
    case kMessageTypeCode: {
      if (numBytes < 4 || ReadWord32(buffer) != numBytes - 4) return kBadData;
      // A nested Message that does not read is dropped (its own refusal is logged).
      const MessageRef nested = GetMessageFromPool(buffer + 4, numBytes - 4);
      if (nested() == nullptr) return kOutOfMemory;
      SetInlineItem(&nested, sizeof(nested));
      return kOK;
    }
    case kStringTypeCode: {
      if (numBytes < 8) return kBadData;
      if (ReadWord32(buffer) != 1 || ReadWord32(buffer + 4) != numBytes - 8) return kLogicError;
      SetInlineItem(nullptr, sizeof(String));  // an empty String, then its characters in place
      const status_t ret = mStorage.str.SetFromChars(reinterpret_cast<const char*>(buffer + 8), numBytes - 8);
      if (ret.IsError()) Clear();
      return ret;
    }
    case kPointerTypeCode:
    case kTagTypeCode: return kUnimplemented;
    default: {
      if (numBytes < 8) return kBadData;
      if (ReadWord32(buffer) != 1 || ReadWord32(buffer + 4) != numBytes - 8) return kLogicError;
      const FlatCountableRef bytes(GetByteBufferFromPool(numBytes - 8, buffer + 8));
      if (bytes() == nullptr) return kOutOfMemory;
      SetInlineItem(&bytes, sizeof(bytes));
      return kOK;
    }
  }
}

}  // namespace zorbel_message_imp

// ---- Message --------------------------------------------------------------------------------
uint32 Message::FlattenedSize() const { return zorbel_message_imp::ClampFlattenedSize(zorbel_message_imp::GetMessageFlatSize(*this)); }

void Message::Flatten(uint8* buffer) const { (void)zorbel_message_imp::WriteMessage(*this, buffer); }

status_t Message::Unflatten(const uint8* buffer, uint32 numBytes) {
  using zorbel_message_imp::ReadWord32At;

  mFields.Clear(true);

  NestCountGuard nesting(tReadNesting);
  if (tReadNesting.GetCount() > zorbel_message_imp::kMaxMessageNestingDepth) {
    ZLOG(ZORBEL_LOG_DEBUG, kNestedTooDeepFormat, Id(this), numBytes, zorbel_message_imp::kMaxMessageNestingDepth);
    return kBadData;
  }

  uint32 offset = 0, protocol = 0, numEntries = 0;
  if (!ReadWord32At(buffer, numBytes, offset, protocol)) {
    ZLOG(ZORBEL_LOG_DEBUG, kNoProtocolFormat, Id(this), numBytes, kBadArgument.GetText());
    return kBadArgument;
  }
  if (protocol != zorbel_message_imp::kMessageProtocolWord) {
    ZLOG(ZORBEL_LOG_DEBUG, kBadProtocolFormat, Id(this), protocol, numBytes);
    return kBadData;
  }
  if (!ReadWord32At(buffer, numBytes, offset, mWhat)) {
    ZLOG(ZORBEL_LOG_DEBUG, kNoWhatFormat, Id(this), numBytes, kBadArgument.GetText());
    return kBadArgument;
  }
  if (!ReadWord32At(buffer, numBytes, offset, numEntries)) {
    ZLOG(ZORBEL_LOG_DEBUG, kNoEntryCountFormat, Id(this), numBytes, mWhat, kBadArgument.GetText());
    return kBadArgument;
  }
  const uint32 maxPossibleEntries = numBytes / 12;
  if (numEntries > maxPossibleEntries) {
    ZLOG(ZORBEL_LOG_DEBUG, kTooManyEntriesFormat, Id(this), numBytes, mWhat, numEntries, maxPossibleEntries);
    return kBadData;
  }
  ZRETURN_ON_ERROR(mFields.EnsureSize(numEntries));

  String name;  // one String for every entry: long names allocate once
  for (uint32 i = 0; i < numEntries; i++) {
    uint32 nameLength = 0, typeCode = 0, dataLength = 0;
    if (!ReadWord32At(buffer, numBytes, offset, nameLength)) {
      ZLOG(ZORBEL_LOG_DEBUG, kNoNameLengthFormat, Id(this), numBytes, mWhat, i, numEntries, kBadArgument.GetText());
      return kBadArgument;
    }
    if (nameLength > numBytes - offset) {
      ZLOG(ZORBEL_LOG_DEBUG, kNameTooLongFormat, Id(this), numBytes, mWhat, i, numEntries, nameLength,
           numBytes - offset);
      return kBadData;
    }
    // The characters up to the first NUL; all of them when there is none.
    const status_t nameRet = name.SetFromChars(reinterpret_cast<const char*>(buffer + offset), nameLength);
    if (nameRet.IsError()) {
      ZLOG(ZORBEL_LOG_DEBUG, kNameNotStoredFormat, Id(this), numBytes, mWhat, i, numEntries, nameLength,
           nameRet.GetText());
      return nameRet;
    }
    offset += nameLength;

    if (!ReadWord32At(buffer, numBytes, offset, typeCode)) {
      ZLOG(ZORBEL_LOG_DEBUG, kNoTypeCodeFormat, Id(this), numBytes, mWhat, i, numEntries, name.GetChars(),
           kBadArgument.GetText());
      return kBadArgument;
    }
    if (!ReadWord32At(buffer, numBytes, offset, dataLength)) {
      ZLOG(ZORBEL_LOG_DEBUG, kNoDataLengthFormat, Id(this), numBytes, mWhat, i, numEntries, typeCode,
           name.GetChars(), kBadArgument.GetText());
      return kBadArgument;
    }
    if (dataLength > numBytes - offset) {
      ZLOG(ZORBEL_LOG_DEBUG, kDataTooLongFormat, Id(this), numBytes, mWhat, i, numEntries, typeCode, dataLength,
           numBytes - offset, name.GetChars());
      return kBadData;
    }

    // A repeated name of the same type is read again in place; of another type it is refused.
    MessageField* field = GetOrCreateField(name, typeCode);
    if (field == nullptr) {
      ZLOG(ZORBEL_LOG_DEBUG, kNoFieldFormat, Id(this), numBytes, mWhat, i, numEntries, typeCode, name.GetChars());
      return kBadData;
    }
    const status_t ret = field->Unflatten(buffer + offset, dataLength);
    if (ret.IsError()) {
      ZLOG(ZORBEL_LOG_DEBUG, kFieldNotReadFormat, Id(this), numBytes, mWhat, i, numEntries, typeCode,
           name.GetChars(), dataLength, ret.GetText());
      mFields.Clear(false);
      return ret;
    }
    offset += dataLength;
  }
  return kOK;  // bytes after the last entry are not looked at
}

}  // namespace zorbel
