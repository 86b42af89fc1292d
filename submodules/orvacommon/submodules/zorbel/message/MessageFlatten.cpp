// The byte form of a Message and of its fields: size, writer and reader.
//
// The reader faces bytes from any host on the network (discovery datagrams are read before
// anything is known of their sender), so every length it is given is checked against the bytes
// that remain before it is used, every refusal logs one debug line, and nesting is bounded.
#include <cstring>
#include <typeinfo>

#include "message/FlatCountableRefDataArray.h"
#include "message/Message.h"
#include "message/MessageByteFormat.h"
#include "message/MessageEntryReader.h"
#include "support/HashFunctions.h"
#include "support/ZeroBytes.h"
#include "syslog/SysLog.h"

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
constexpr char kNestedTooDeepFormat[] =
    "Message %p:  Messages nested too deeply! (inputBufferBytes=%u, maxNestingDepth=%u)\n";

const void* Id(const void* object) { return object; }

// Whether the writer writes a field: not when it holds no item storage at all (a field whose first
// add failed), and not when its items mean nothing outside the process. A field's array is always
// of the class of its code, so the code answers for arrays too (IsFlattenable is false exactly
// for the pointer and tag arrays).
inline bool IsFieldWritten(const MessageField& field) {
  return field.GetState() != MessageField::kStateEmpty && zorbel_message_imp::IsFlattenableTypeCode(field.TypeCode());
}

// The size and the writer of a raw-data item (a byte buffer or another flattenable object stored
// under its own code). A null item is written as an empty one.
// Byte buffers, by far the most common raw items, are told apart by their exact type: cheaper
// than the cast that finds a Message.
inline const ByteBuffer* AsPlainByteBuffer(const FlatCountable* item) {
  return (typeid(*item) == typeid(ByteBuffer)) ? static_cast<const ByteBuffer*>(item) : nullptr;
}

uint64 RawItemFlatSize(const FlatCountable* item) {
  if (item == nullptr) return 0;
  if (const ByteBuffer* bytes = AsPlainByteBuffer(item)) return bytes->GetNumBytes();
  if (const Message* m = dynamic_cast<const Message*>(item)) return zorbel_message_imp::GetMessageFlatSize(*m);
  return item->FlattenedSize();
}

}  // namespace

namespace zorbel_message_imp {

uint8* WriteRawItem(const FlatCountable* item, uint8* out) {
  uint8* data = out + 4;
  uint8* end = data;
  const ByteBuffer* bytes = item ? AsPlainByteBuffer(item) : nullptr;
  if (bytes != nullptr) {
    if (bytes->GetNumBytes() > 0) memcpy(data, bytes->GetBuffer(), bytes->GetNumBytes());
    end = data + bytes->GetNumBytes();
  } else if (const Message* m = dynamic_cast<const Message*>(item)) {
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

// ---- One inline item -------------------------------------------------------------------------
namespace {

const Message* InlineMessage(const MessageField& field) {
  return static_cast<const MessageRef*>(field.GetItemAddress(0))->GetItemPointer();
}

const FlatCountable* InlineFlat(const MessageField& field) {
  return static_cast<const FlatCountableRef*>(field.GetItemAddress(0))->GetItemPointer();
}

// The inline kind says what the item is (a field's kind always follows its type code), so both
// passes dispatch on that small number rather than on the four-character code.
// The data size of an inline item of each kind whose items all have one size: bool, the numbers,
// Point and Rect (0: pointers, never written; Strings and references, sized by their content).
constexpr uint8 kFixedKindFlatSize[] = {0, 1, 8, 4, 1, 2, 4, 8, 0, 8, 16, 0, 0};
static_assert(MessageField::kKindBool == 1 && MessageField::kKindDouble == 2 && MessageField::kKindFloat == 3 &&
                  MessageField::kKindInt8 == 4 && MessageField::kKindInt16 == 5 && MessageField::kKindInt32 == 6 &&
                  MessageField::kKindInt64 == 7 && MessageField::kKindPointer == 8 && MessageField::kKindPoint == 9 &&
                  MessageField::kKindRect == 10 && MessageField::kKindString == 11 &&
                  sizeof(kFixedKindFlatSize) == MessageField::kKindReference + 1,
              "one size per inline kind, in the order of the kinds; bool and the numbers come first");

inline uint64 SingleItemFlatSize(const MessageField& field) {
  const uint8 kind = field.GetInlineItemKind();
  if (const uint32 fixed = kFixedKindFlatSize[kind]) return fixed;
  switch (kind) {
    case MessageField::kKindString: return uint64(static_cast<const String*>(field.GetItemAddress(0))->Length()) + 9;
    case MessageField::kKindReference:
      switch (field.TypeCode()) {
        case kMessageTypeCode: return GetMessageItemFlatSize(InlineMessage(field));
        case kTagTypeCode: return 0;  // never written
        default: return 8 + RawItemFlatSize(InlineFlat(field));
      }
    default: return 0;  // pointers: never written
  }
}

inline uint8* WriteSingle(const MessageField& field, uint8* out) {
  // The host is little-endian like the byte form: a plain value's bytes are its form.
  const void* item = field.GetItemAddress(0);
  switch (field.GetInlineItemKind()) {
    case MessageField::kKindBool: *out = *static_cast<const bool*>(item) ? 1 : 0; return out + 1;
    case MessageField::kKindInt8: memcpy(out, item, 1); return out + 1;
    case MessageField::kKindInt16: memcpy(out, item, 2); return out + 2;
    case MessageField::kKindInt32:
    case MessageField::kKindFloat: memcpy(out, item, 4); return out + 4;
    case MessageField::kKindInt64:
    case MessageField::kKindDouble: memcpy(out, item, 8); return out + 8;
    case MessageField::kKindPoint: return WritePoint(*static_cast<const Point*>(item), out);
    case MessageField::kKindRect: return WriteRect(*static_cast<const Rect*>(item), out);
    case MessageField::kKindString:
      WriteWord32(out, 1);
      return WriteStringItem(*static_cast<const String*>(item), out + 4);
    case MessageField::kKindReference:
      switch (field.TypeCode()) {
        case kMessageTypeCode: return WriteMessageItem(InlineMessage(field), out);
        case kTagTypeCode: return out;  // never written
        default:
          WriteWord32(out, 1);
          return WriteRawItem(InlineFlat(field), out + 4);
      }
    default: return out;  // pointers: never written
  }
}

// An entry's name: its length + 1, its characters and a NUL. Most names are short: those go as
// one copy of eight bytes (a String always has that many to read), whose bytes after the NUL the
// type code and data length that follow the name then overwrite.
inline uint8* WriteEntryName(const String& name, uint8* out) {
  const uint32 length = name.Length();
  WriteWord32(out, length + 1);
  if (length < 8 && name.GetBufferSize() >= 8) {
    memcpy(out + 4, name.GetChars(), 8);
    return out + 4 + length + 1;
  }
  return WriteStringItem(name, out);
}

uint64 OtherFieldDataFlatSize(const MessageField& field) {
  switch (field.GetState()) {
    case MessageField::kStateInline: return SingleItemFlatSize(field);
    case MessageField::kStateArray: return GetArrayDataFlatSize(*field.GetArray());
    default: return 0;
  }
}

uint8* WriteOtherData(const MessageField& field, uint8* out) {
  switch (field.GetState()) {
    case MessageField::kStateInline: return WriteSingle(field, out);
    case MessageField::kStateArray: return WriteArrayData(*field.GetArray(), field.TypeCode(), out, 0xFFFFFFFF);
    default: return out;
  }
}

// The passes over the fields handle the most common field, one inline bool or number (always
// written), in line, and call out for everything else.
inline bool IsInlineNumber(const MessageField& field) {
  return field.GetState() == MessageField::kStateInline && field.GetInlineItemKind() <= MessageField::kKindInt64;
}

inline uint8* WriteData(const MessageField& field, uint8* out) {
  if (field.GetState() == MessageField::kStateInline) {
    // The host is little-endian like the byte form: a number's bytes are its form.
    const void* item = field.GetItemAddress(0);
    switch (field.GetInlineItemKind()) {
      case MessageField::kKindInt32:
      case MessageField::kKindFloat: memcpy(out, item, 4); return out + 4;
      case MessageField::kKindInt64:
      case MessageField::kKindDouble: memcpy(out, item, 8); return out + 8;
      default: break;
    }
  }
  return WriteOtherData(field, out);
}

}  // namespace

uint64 GetFieldDataFlatSize(const MessageField& field) { return OtherFieldDataFlatSize(field); }
uint8* WriteFieldData(const MessageField& field, uint8* out) { return WriteData(field, out); }
uint64 GetSingleItemFlatSize(const MessageField& field) { return SingleItemFlatSize(field); }
uint8* WriteSingleItem(const MessageField& field, uint8* out) { return WriteSingle(field, out); }

uint64 GetMessageFlatSize(const Message& message) {
  // A sum: the fields in the order of the table's storage, not of the byte form.
  uint64 size = kMessageHeaderSize;
  message.GetFieldTable().ForEachEntryInAnyOrderUntil([&size](const String& name, const MessageField& field) {
    if (IsInlineNumber(field)) {
      size += kEntryOverheadSize + name.Length() + kFixedKindFlatSize[field.GetInlineItemKind()];
    } else if (IsFieldWritten(field)) {
      size += kEntryOverheadSize + name.Length() + OtherFieldDataFlatSize(field);
    }
    return true;
  });
  return size;
}

uint8* WriteMessage(const Message& message, uint8* out) {
  WriteWord32(out, kMessageProtocolWord);
  WriteWord32(out + 4, message.What());
  uint8* p = out + kMessageHeaderSize;
  uint32 numWritten = 0;
  message.GetFieldTable().ForEachEntryUntil([&p, &numWritten](const String& name, const MessageField& field) {
    if (!IsInlineNumber(field) && !IsFieldWritten(field)) return true;
    p = WriteEntryName(name, p);
    WriteWord32(p, field.TypeCode());
    uint8* data = p + 8;
    uint8* end = WriteData(field, data);
    WriteWord32(p + 4, uint32(end - data));
    p = end;
    numWritten++;
    return true;
  });
  WriteWord32(out + 8, numWritten);
  return p;
}

uint8* WriteMessageWithin(const Message& message, uint8* out, const uint8* end, bool& retSkippedFields) {
  // The walk of WriteMessage, with each entry's size worked out (as the size pass does) before it
  // is written: one walk instead of the size pass and the writer's. The usual fields (one number,
  // one String) are told apart by their inline kind once, and written in line.
  if (uint64(end - out) < kMessageHeaderSize) return nullptr;
  WriteWord32(out, kMessageProtocolWord);
  WriteWord32(out + 4, message.What());
  uint8* p = out + kMessageHeaderSize;
  uint32 numWritten = 0;
  bool skipped = false;
  // In line, so that the running position stays in a register through the walk.
  const bool fits = message.GetFieldTable().ForEachEntryUntil([&p, end, &numWritten, &skipped](
                                                                  const String& name, const MessageField& field)
                                                                  __attribute__((always_inline)) {
    const uint32 nameLength = name.Length();
    const uint64 room = uint64(end - p);
    const void* item = &field;  // replaced below for the inline kinds
    uint32 kind = MessageField::kKindNone;
    uint64 dataSize;
    if (field.GetState() == MessageField::kStateInline) {
      kind = field.GetInlineItemKind();
      item = field.GetItemAddress(0);
    }
    if (kind >= MessageField::kKindBool && kind <= MessageField::kKindInt64) {
      dataSize = kFixedKindFlatSize[kind];
    } else if (kind == MessageField::kKindString) {
      dataSize = uint64(static_cast<const String*>(item)->Length()) + 9;
    } else if (IsFieldWritten(field)) {
      kind = MessageField::kKindNone;  // the general writer
      dataSize = OtherFieldDataFlatSize(field);
    } else {
      skipped = true;
      return true;
    }
    if (room < kEntryOverheadSize + nameLength + dataSize) return false;
    p = WriteEntryName(name, p);
    WriteWord32(p, field.TypeCode());
    WriteWord32(p + 4, uint32(dataSize));
    uint8* data = p + 8;
    switch (kind) {
      case MessageField::kKindBool: *data = *static_cast<const bool*>(item) ? 1 : 0; break;
      case MessageField::kKindInt8: memcpy(data, item, 1); break;
      case MessageField::kKindInt16: memcpy(data, item, 2); break;
      case MessageField::kKindInt32:
      case MessageField::kKindFloat: memcpy(data, item, 4); break;
      case MessageField::kKindInt64:
      case MessageField::kKindDouble: memcpy(data, item, 8); break;
      case MessageField::kKindString:
        WriteWord32(data, 1);
        (void)WriteStringItem(*static_cast<const String*>(item), data + 4);
        break;
      default:
        p = WriteOtherData(field, data);
        numWritten++;
        return true;
    }
    p = data + dataSize;
    numWritten++;
    return true;
  });
  retSkippedFields = skipped;
  if (!fits) return nullptr;
  WriteWord32(out + 8, numWritten);
  return p;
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

// ---- Reading a field again in place ----------------------------------------------------------
// A Message that is read again and again (a reader that keeps its Message, or the pooled Messages
// nested in it) finds its fields holding items of the same kinds as the new data. What only this
// field holds (a nested Message, a byte buffer, an array, a String's block) is read into in place,
// so that steady-state reading allocates nothing; what another holder shares is left to it and
// replaced.

void MessageField::PrepareInlineItem() {
  const uint8 kind = GetKindForTypeCode(mTypeCode);
  if (mState != kStateInline || mInlineKind != kind) SetInlineItemKind(kind);
  mState = kStateInline;
}

Message* MessageField::ReusableInlineMessage() const {
  if (mState != kStateInline || LiveMember() != Member::kMessage) return nullptr;
  const Ref<Message>& ref = mStorage.message;
  Message* m = ref.GetItemPointer();
  return (m != nullptr && ref.IsRefCounting() && m->GetRefCount() == 1) ? m : nullptr;
}

ByteBuffer* MessageField::ReusableInlineBuffer() const {
  if (mState != kStateInline || LiveMember() != Member::kFlat) return nullptr;
  const FlatCountableRef& ref = mStorage.flat;
  FlatCountable* object = ref.GetItemPointer();
  if (object == nullptr || !ref.IsRefCounting() || object->GetRefCount() != 1) return nullptr;
  return (typeid(*object) == typeid(ByteBuffer)) ? static_cast<ByteBuffer*>(object) : nullptr;
}

AbstractDataArray* MessageField::ReusableArray() const {
  if (mState != kStateArray) return nullptr;
  AbstractDataArray* array = mStorage.array.GetItemPointer();
  return (mStorage.array.IsRefCounting() && array->GetRefCount() == 1) ? array : nullptr;
}

void MessageField::ReadFixedInlineItem(const uint8* buffer, uint32 size) {
  switch (mInlineKind) {
    case kKindBool: mStorage.b = (buffer[0] != 0); break;
    case kKindPoint: ReadPoint(buffer, mStorage.point); break;
    case kKindRect: ReadRect(buffer, mStorage.rect); break;
    default:  // the numbers: the host is little-endian like the byte form
      mStorage.i64 = 0;
      memcpy(static_cast<void*>(&mStorage), buffer, size);
      break;
  }
}

status_t MessageField::Unflatten(const uint8* buffer, uint32 numBytes) {
  // The common cases first: one bool, number, Point or Rect read again over the one there is, or
  // into a new field.
  if (mState == kStateInline) {
    const uint32 size = kFixedKindFlatSize[mInlineKind];
    if (size != 0 && numBytes >= size && numBytes < 2 * size) {
      ReadFixedInlineItem(buffer, size);
      return kOK;
    }
  } else if (mState == kStateEmpty && mTypeCode != kPointerTypeCode) {  // pointers are never read
    const uint32 size = FixedItemFlatSize(mTypeCode);
    if (size != 0 && numBytes >= size && numBytes < 2 * size) {
      mInlineKind = GetKindForTypeCode(mTypeCode);
      if (mInlineKind == kKindPoint) new (&mStorage.point) Point();
      if (mInlineKind == kKindRect) new (&mStorage.rect) Rect();
      mState = kStateInline;
      ReadFixedInlineItem(buffer, size);
      return kOK;
    }
  }

  if (NumItemsInData(mTypeCode, buffer, numBytes) == 1) return SingleUnflatten(buffer, numBytes);

  // An array that only this field holds reads the data itself; its reader empties it first.
  if (AbstractDataArray* own = ReusableArray()) {
    const status_t ret = own->Unflatten(buffer, numBytes);
    if (ret.IsError()) Clear();
    return ret;
  }
  Clear();
  AbstractDataArrayRef array = CreateDataArray(mTypeCode);
  if (array() == nullptr) return kOutOfMemory;
  ZRETURN_ON_ERROR(array()->Unflatten(buffer, numBytes));
  SetArray(std::move(array));
  return kOK;
}

namespace {

// The codes of the plain single values, found by one multiplication: each lands in a slot of its
// own (checked below), so that a field's code is told in a few instructions rather than by a chain
// of comparisons. A free slot has size 0, which no data length fits. Each code's item is the low
// size bytes of a word read from the data (mask keeps them; a bool is any of them set), in the
// inline storage as they are (the host is little-endian like the byte form) when up to eight.
struct PlainCode {
  uint32 code;
  uint8 kind;
  uint8 size;
  bool isBool;
  uint64 mask;
  constexpr PlainCode() : code(0), kind(0), size(0), isBool(false), mask(0) {}
  constexpr PlainCode(uint32 c, uint8 k)
      : code(c),
        kind(k),
        size(uint8(FixedItemFlatSize(c))),
        isBool(k == MessageField::kKindBool),
        mask(size >= 8 ? ~uint64(0) : (uint64(1) << (8 * size)) - 1) {}
};
static_assert(sizeof(Point) == 8, "a Point is its two floats, as the byte form has them");
constexpr uint32 kPlainCodeMultiplier = 0x9B810E77;
constexpr uint32 PlainCodeSlot(uint32 code) { return (code * kPlainCodeMultiplier) >> 28; }
constexpr PlainCode kPlainCodeList[] = {
    {kBoolTypeCode, MessageField::kKindBool},     {kInt8TypeCode, MessageField::kKindInt8},
    {kInt16TypeCode, MessageField::kKindInt16},   {kInt32TypeCode, MessageField::kKindInt32},
    {kInt64TypeCode, MessageField::kKindInt64},   {kFloatTypeCode, MessageField::kKindFloat},
    {kDoubleTypeCode, MessageField::kKindDouble}, {kPointTypeCode, MessageField::kKindPoint},
    {kRectTypeCode, MessageField::kKindRect},
};
struct PlainCodeTable {
  PlainCode slots[16] = {};
  bool distinct = true;
  constexpr PlainCodeTable() {
    for (const PlainCode& c : kPlainCodeList) {
      PlainCode& slot = slots[PlainCodeSlot(c.code)];
      if (slot.size != 0) distinct = false;
      slot = c;
    }
  }
};
constexpr PlainCodeTable kPlainCodes;
static_assert(kPlainCodes.distinct, "every plain code has a slot of its own");

// Whether data of numBytes is one plain item of code: plain is code's slot, and the data holds at
// least one item and less than two (what Unflatten reads as one).
inline bool IsOnePlainItem(const PlainCode& plain, uint32 code, uint32 numBytes) {
  return plain.code == code && numBytes >= plain.size && numBytes < 2u * plain.size;
}

// Whether data of numBytes (at least eight) is one item of a kind sized by its content (a String,
// raw data): a count of one, then a length that is the rest.
inline bool IsOneSizedItem(const uint8* buffer, uint32 numBytes) {
  return ReadWord32(buffer) == 1 && ReadWord32(buffer + 4) == numBytes - 8;
}

}  // namespace

inline void MessageField::StorePlainWord(uint64 mask, bool isBool, const uint8* buffer) {
  uint64 word;
  memcpy(&word, buffer, 8);
  word &= mask;
  word = isBool ? uint64(word != 0) : word;
  memcpy(static_cast<void*>(&mStorage), &word, 8);
}

inline status_t MessageField::ReadStringItemInPlace(const uint8* buffer, uint32 numBytes) {
  const status_t ret = mStorage.str.SetFromChars(reinterpret_cast<const char*>(buffer + 8), numBytes - 8);
  if (ret.IsError()) Clear();
  return ret;
}

inline bool MessageField::TryReadInlineAgain(const uint8* buffer, uint32 numBytes, uint32 readable, status_t& ret) {
  if (mState != kStateInline) return false;
  if (mInlineKind == kKindString) {
    if (mTypeCode != kStringTypeCode || numBytes < 8 || !IsOneSizedItem(buffer, numBytes)) return false;
    ret = ReadStringItemInPlace(buffer, numBytes);
    return true;
  }
  const PlainCode& plain = kPlainCodes.slots[PlainCodeSlot(mTypeCode)];
  if (!IsOnePlainItem(plain, mTypeCode, numBytes) || plain.kind != mInlineKind || plain.size > 8 || readable < 8) {
    return false;
  }
  StorePlainWord(plain.mask, plain.isBool, buffer);
  ret = kOK;
  return true;
}

inline bool MessageField::TryUnflattenNewPlain(uint32 typeCode, const uint8* buffer, uint32 numBytes,
                                               uint32 readable) {
  // One item exactly when the data holds at least one and less than two (what Unflatten reads
  // as one); the host is little-endian like the byte form, so a number's bytes are its value.
  const PlainCode& plain = kPlainCodes.slots[PlainCodeSlot(typeCode)];
  const uint32 size = plain.size;
  if (!IsOnePlainItem(plain, typeCode, numBytes)) return false;
  mTypeCode = typeCode;
  mInlineKind = plain.kind;
  mState = kStateInline;
  if (size <= 8 && readable >= 8) {
    StorePlainWord(plain.mask, plain.isBool, buffer);  // the usual case, with no branch on the kind
    return true;
  }
  switch (plain.kind) {
    case kKindBool:
      mStorage.i64 = 0;
      mStorage.b = (buffer[0] != 0);
      break;
    case kKindPoint:
      new (&mStorage.point) Point();
      ReadPoint(buffer, mStorage.point);
      break;
    case kKindRect:
      new (&mStorage.rect) Rect();
      ReadRect(buffer, mStorage.rect);
      break;
    default: {
      int64 value = 0;
      switch (size) {
        case 1: memcpy(&value, buffer, 1); break;
        case 2: memcpy(&value, buffer, 2); break;
        case 4: memcpy(&value, buffer, 4); break;
        default: memcpy(&value, buffer, 8); break;
      }
      mStorage.i64 = value;
      break;
    }
  }
  return true;
}

status_t MessageField::UnflattenNew(uint32 typeCode, const uint8* buffer, uint32 numBytes) {
  // Read as Unflatten reads into an empty field of the code; only the storage that the default
  // field lacks is built. Everything else (arrays, other sizes, refusals) takes the general path.
  // The readers of the byte form try TryUnflattenNewPlain first: the plain codes (and pointers,
  // which are never read) reach this only in other sizes, for the general reading.
  mTypeCode = typeCode;
  if (FixedItemFlatSize(typeCode) != 0) return Unflatten(buffer, numBytes);
  switch (typeCode) {
    case kStringTypeCode: {
      if (numBytes < 8 || !IsOneSizedItem(buffer, numBytes)) break;
      new (&mStorage.str) String();
      mInlineKind = kKindString;
      mState = kStateInline;
      const status_t ret = mStorage.str.SetNewFromChars(reinterpret_cast<const char*>(buffer + 8), numBytes - 8);
      if (ret.IsError()) Clear();
      return ret;
    }
    case kMessageTypeCode: {
      if (numBytes < 4 || ReadWord32(buffer) != numBytes - 4) break;
      // A nested Message that does not read is dropped (its own refusal is logged).
      MessageRef nested = GetMessageFromPool(buffer + 4, numBytes - 4);
      if (nested() == nullptr) return kOutOfMemory;
      new (&mStorage.message) Ref<Message>(std::move(nested));
      mInlineKind = kKindReference;
      mState = kStateInline;
      return kOK;
    }
    case kTagTypeCode:
      break;
    default: {  // raw data under its code
      if (numBytes < 8 || !IsOneSizedItem(buffer, numBytes)) break;
      FlatCountableRef bytes(GetByteBufferFromPool(numBytes - 8, buffer + 8));
      if (bytes() == nullptr) return kOutOfMemory;
      new (&mStorage.flat) FlatCountableRef(std::move(bytes));
      mInlineKind = kKindReference;
      mState = kStateInline;
      return kOK;
    }
  }
  return Unflatten(buffer, numBytes);
}

status_t MessageField::SingleUnflatten(const uint8* buffer, uint32 numBytes) {
  // Every refusal leaves the field empty.
  switch (mTypeCode) {
    case kBoolTypeCode:
    case kInt8TypeCode:
    case kInt16TypeCode:
    case kInt32TypeCode:
    case kInt64TypeCode:
    case kFloatTypeCode:
    case kDoubleTypeCode:
    case kPointTypeCode:
    case kRectTypeCode: {
      // The value from its first bytes; bytes after them are not looked at.
      const uint32 size = FixedItemFlatSize(mTypeCode);
      if (numBytes < size) break;
      PrepareInlineItem();
      ReadFixedInlineItem(buffer, size);
      return kOK;
    }
    case kMessageTypeCode: {
      if (numBytes < 4 || ReadWord32(buffer) != numBytes - 4) break;
      // A nested Message that does not read is dropped (its own refusal is logged).
      if (Message* own = ReusableInlineMessage()) {
        if (own->Unflatten(buffer + 4, numBytes - 4).IsOK()) return kOK;
        Clear();
        return kOutOfMemory;
      }
      Clear();
      MessageRef nested = GetMessageFromPool(buffer + 4, numBytes - 4);
      if (nested() == nullptr) return kOutOfMemory;
      PrepareInlineItem();
      mStorage.message = std::move(nested);  // no second count to take and drop
      return kOK;
    }
    case kStringTypeCode: {
      if (numBytes < 8) break;
      if (!IsOneSizedItem(buffer, numBytes)) {
        Clear();
        return kLogicError;
      }
      PrepareInlineItem();
      return ReadStringItemInPlace(buffer, numBytes);
    }
    case kPointerTypeCode:
    case kTagTypeCode:
      Clear();
      return kUnimplemented;
    default: {
      if (numBytes < 8) break;
      if (!IsOneSizedItem(buffer, numBytes)) {
        Clear();
        return kLogicError;
      }
      if (ByteBuffer* own = ReusableInlineBuffer()) {
        const status_t ret = own->SetBuffer(numBytes - 8, buffer + 8);
        if (ret.IsError()) Clear();
        return ret;
      }
      Clear();
      const FlatCountableRef bytes(GetByteBufferFromPool(numBytes - 8, buffer + 8));
      if (bytes() == nullptr) return kOutOfMemory;
      SetInlineItem(&bytes, sizeof(bytes));
      return kOK;
    }
  }
  Clear();  // too short for one item
  return kBadData;
}

}  // namespace zorbel_message_imp

// ---- Message --------------------------------------------------------------------------------
uint32 Message::FlattenedSize() const { return zorbel_message_imp::ClampFlattenedSize(zorbel_message_imp::GetMessageFlatSize(*this)); }

void Message::Flatten(uint8* buffer) const { (void)zorbel_message_imp::WriteMessage(*this, buffer); }

uint32 Message::FlattenWithin(uint8* buffer, uint32 numBytes, bool* optRetSkippedFields) const {
  bool skipped = false;
  const uint8* end = zorbel_message_imp::WriteMessageWithin(*this, buffer, buffer + numBytes, skipped);
  if (optRetSkippedFields) *optRetSkippedFields = skipped;
  return end ? uint32(end - buffer) : 0;
}

namespace {

using zorbel_message_imp::EntryHead;
using zorbel_message_imp::EntryName;
using zorbel_message_imp::EntryReader;
using zorbel_message_imp::kMinEntrySize;
using zorbel_message_imp::RefuseEntryData;
using zorbel_message_imp::ReadWord32;

// The data of entry i into the field found or made for its name (null when that failed: refused).
// A new field reads it as new (a plain single value at once); a repeated name of the same type
// reads it again in place, of another type it is refused. A refused data empties the table.
inline status_t ReadEntryData(MessageFieldTable& fields, const EntryReader& reader, uint32 i, const EntryHead& head,
                              MessageField* field, bool isNew, bool nameRefused, status_t status) {
  if (field == nullptr) return nameRefused ? reader.RefuseName(i, head, status) : reader.RefuseField(i, head);
  status_t ret;
  if (isNew) {
    const uint32 readable = reader.NumBytes() - uint32(head.data - reader.Buffer());
    if (field->TryUnflattenNewPlain(head.typeCode, head.data, head.dataLength, readable)) return kOK;
    ret = field->UnflattenNew(head.typeCode, head.data, head.dataLength);
  } else if (field->TypeCode() != head.typeCode) {
    return reader.RefuseField(i, head);
  } else {
    ret = field->Unflatten(head.data, head.dataLength);
  }
  return ret.IsError() ? RefuseEntryData(fields, reader, i, head, ret) : ret;
}

// Whether the entry's name (its characters up to the first NUL, all of them when there is none)
// is name. Most names are short and end with their NUL: those are compared as one word of eight
// bytes (a String always has that many to read, and an entry's name is followed by eight bytes of
// type code and data length), with a check that no character before the NUL is a NUL itself.
inline bool IsNamed(const String& name, const EntryHead& head) {
  const uint32 length = name.Length();
  if (length < 8 && head.nameFieldLength == length + 1 && name.GetBufferSize() >= 8) {
    uint64 ours, theirs;
    memcpy(&ours, name.GetChars(), 8);
    memcpy(&theirs, head.name, 8);
    const uint64 withNul = (length == 7) ? ~uint64(0) : ((uint64(1) << (8 * (length + 1))) - 1);
    const uint64 characters = (uint64(1) << (8 * length)) - 1;
    return ((ours ^ theirs) & withNul) == 0 && (FlagZeroBytes(theirs) & characters) == 0;
  }
  if (head.nameFieldLength < length) return false;
  const char* chars = name.GetChars();
  for (uint32 k = 0; k < length; k++) {
    if (head.name[k] != chars[k] || head.name[k] == '\0') return false;
  }
  return head.nameFieldLength == length || head.name[length] == '\0';
}

// A name's first eight characters, or all of them followed by zero bytes when it is shorter (chars
// has at least eight bytes: an entry's name is followed by its type code and data length).
inline uint64 FirstNameBytes(const char* chars, uint32 length) {
  uint64 word;
  memcpy(&word, chars, 8);
  if (length < 8) word &= (uint64(1) << (8 * length)) - 1;
  return word;
}
// A hash of a name's first bytes (FirstNameBytes) and its length, whose high bits are well mixed.
inline uint64 NameWordHash(uint64 firstBytes, uint32 length) { return (firstBytes ^ length) * 0x9E3779B97F4A7C15ULL; }

// The place (0 .. 63) of a name in a set of 64 bits: a Message read into an empty table records
// the names it appended as such a set, and compares a name with the appended ones only when its bit
// is set already (a repeated name, or one of a few others that share its place).
inline uint64 NameBit(uint64 firstBytes, uint32 length) {
  return uint64(1) << uint32(NameWordHash(firstBytes, length) >> 58);
}
inline uint64 NameBit(const char* chars, uint32 length) { return NameBit(FirstNameBytes(chars, length), length); }

// The name of an entry whose name field is at most eight bytes and holds one NUL, at its end:
// nearly every name. Its characters are read as one word (eight bytes follow every entry's name:
// its type code and data length), zero after them. False, with nothing set, for any other name.
inline bool ReadShortName(const EntryHead& head, uint64& word, uint32& length) {
  if (head.nameFieldLength - 1 >= 8) return false;  // also an empty name field
  uint64 bytes;
  memcpy(&bytes, head.name, 8);
  const uint64 zeroBytes = FlagZeroBytes(bytes);
  if (zeroBytes == 0 || FirstZeroByte(zeroBytes) != head.nameFieldLength - 1) return false;
  word = bytes & ((zeroBytes - 1) & ~zeroBytes);  // the characters; the NUL's own bits are zero
  length = head.nameFieldLength - 1;
  return true;
}

template <class L>
using UnindexedFields = MessageFieldTable::UnindexedAppender<L>;

// Tables into which more new entries than this are read tell repeated names by a scratch index
// of the appended names (UnindexedAppender::BeginScratchIndex) rather than by the set of 64 bits,
// which more names would fill: its chains keep the cost of each name the same at any count.
constexpr uint32 kMaxEntriesForNameBits = 16;

// A hash of a name (its characters up to the first NUL) for the scratch index: of the word a short
// name is read as (its characters, zero after them) and its length, of all its characters for a
// longer one.
inline uint32 ScratchHash(uint64 firstBytes, uint32 length) { return uint32(NameWordHash(firstBytes, length) >> 32); }
inline uint32 ScratchHash(const char* chars, uint32 length) {  // chars has at least eight bytes
  return (length >= 8) ? MurmurHash2(chars, length, 0) : ScratchHash(FirstNameBytes(chars, length), length);
}

// Whether a stored name is the short name read as word (its length characters, zero after them).
inline bool IsShortName(const String& key, uint64 word, uint32 length) {
  if (key.Length() != length) return false;
  uint64 stored;
  memcpy(&stored, key.GetChars(), 8);  // a short name is inline: its eight bytes, zero after the characters
  return stored == word;
}

// Entry i, whose name may be one appended already (or is not short), into a table that takes
// names without its index: with the scratch index the name is looked for in its chain; else it is
// compared with the appended ones only when the set of appended names (one bit each, NameBit) says
// it may be among them.
template <class L, bool kScratchIndex>
status_t ReadOtherEntryUnindexed(MessageFieldTable& fields, UnindexedFields<L>& appender, const EntryReader& reader,
                                 uint32 i, const EntryHead& head, uint64& appendedNames) {
  EntryName name(head);
  auto matches = [&name](const String& key) { return name.Matches(key); };
  auto store = [&name](String& key) { return name.Store(key); };
  bool isNew = false;
  status_t status;
  MessageField* field;
  if constexpr (kScratchIndex) {
    const uint32 hash = ScratchHash(name.chars, name.length);
    field = appender.FindIndexed(hash, matches);
    if (field == nullptr) {
      field = appender.AppendIndexed(hash, store, status);
      isNew = (field != nullptr);
    }
  } else {
    const uint64 bit = NameBit(name.chars, name.length);
    const bool mayBePresent = (appendedNames & bit) != 0;
    appendedNames |= bit;
    field = appender.FindOrAppend(mayBePresent, matches, store, isNew, status);
  }
  return ReadEntryData(fields, reader, i, head, field, isNew, name.refused, status);
}

// Entries i .. into a table that was empty, while they are whole and the table takes them without
// its index (Hashtable::UnindexedAppender), at the table's link type L: no name is hashed for the
// table. A repeated name is found among those appended by a set of one bit per name (only a name
// whose bit is set already is compared with them) or, for more than kMaxEntriesForNameBits
// entries, by the scratch index. Answers a refusal, or kOK with i at the first entry left to the
// general reading (nothing of it read). A function of its own, whose loop keeps its position and
// the table's array at hand; the reader itself is only for the refusals' lines.
template <class L, bool kScratchIndex>
[[gnu::noinline]] status_t ReadNewEntriesUnindexedAt(MessageFieldTable& fields, EntryReader& reader, uint32& next,
                                                     uint32 count) {
  const uint32 first = next;
  const uint8* p = reader.Buffer() + reader.Offset();
  const uint8* const stop = reader.Buffer() + reader.NumBytes();
  uint64 appendedNames = 0;
  UnindexedFields<L> appender(fields);
  // What the scratch index changed beyond the keys is set back on every way out.
  struct ScratchIndexEnd {
    UnindexedFields<L>& appender;
    ~ScratchIndexEnd() {
      if constexpr (kScratchIndex) appender.EndScratchIndex();
    }
  } scratchIndexEnd{appender};
  if constexpr (kScratchIndex) appender.BeginScratchIndex(count);
  uint32 remaining = count;  // as few values as the loop can keep in registers
  for (; remaining > 0; remaining--) {
    EntryHead head;
    uint32 left = uint32(stop - p);
    if (!EntryReader::TryReadEntryAt(p, left, head)) break;
    uint64 word;
    uint32 length;
    if (ReadShortName(head, word, length)) {
      // The usual entry: a short name not seen before in this Message, often of a plain value.
      MessageField* field;
      if constexpr (kScratchIndex) {
        const uint32 hash = ScratchHash(word, length);
        field = appender.FindIndexed(hash, [word, length](const String& key) { return IsShortName(key, word, length); })
                    ? nullptr
                    : appender.AppendIndexed(hash, [word, length](String& key) { key.SetShortFromWord(word, length); });
      } else {
        const uint64 bit = NameBit(word, length);
        field = (appendedNames & bit) ? nullptr : appender.Append([word, length](String& key) {
          key.SetShortFromWord(word, length);
        });
        appendedNames |= bit;
      }
      if (field) {
        if (field->TryUnflattenNewPlain(head.typeCode, head.data, head.dataLength, uint32(stop - head.data))) continue;
        const status_t ret = field->UnflattenNew(head.typeCode, head.data, head.dataLength);
        if (ret.IsError()) {
          const EntryHead refused = head;  // only this path needs the framing in memory
          return RefuseEntryData(fields, reader, first + count - remaining, refused, ret);
        }
        continue;
      }
    }
    const EntryHead other = head;
    ZRETURN_ON_ERROR((ReadOtherEntryUnindexed<L, kScratchIndex>(fields, appender, reader, first + count - remaining,
                                                                 other, appendedNames)));
  }
  reader.SetOffset(uint32(p - reader.Buffer()));
  next = first + count - remaining;
  return kOK;
}

// ReadNewEntriesUnindexedAt at the table's link type, with the way of telling repeated names that
// suits the number of entries.
status_t ReadNewEntriesUnindexed(MessageFieldTable& fields, EntryReader& reader, uint32& next, uint32 numEntries) {
  const uint32 room = fields.GetUnindexedRoom();
  if (room == 0) return kOK;
  const uint32 count = (numEntries - next < room) ? numEntries - next : room;
  if (fields.GetIndexWidth() == MessageFieldTable::kIndexWidth8) {
    return (count <= kMaxEntriesForNameBits) ? ReadNewEntriesUnindexedAt<uint8, false>(fields, reader, next, count)
                                             : ReadNewEntriesUnindexedAt<uint8, true>(fields, reader, next, count);
  }
  return ReadNewEntriesUnindexedAt<uint16, true>(fields, reader, next, count);
}

}  // namespace

namespace zorbel_message_imp {

void ClearRefusedFields(MessageFieldTable& fields) {
  // Removing a few hundred thousand fields holds the thread about as long as reading them did:
  // that many go to a pooled Message instead, whose release the release worker takes over.
  if (fields.GetCount() > ReleaseWorker::kUnitsInLine && fields.GetNumRegisteredIterators() == 0) {
    const MessageRef holder = GetMessageFromPool();
    if (holder()) {
      holder()->mFields.SwapContents(fields, false);
      return;
    }
  }
  fields.Clear();
}

status_t ReadLocatedEntry(MessageFieldTable& fields, const EntryReader& reader, uint32 i, const LocatedEntry& entry) {
  return ReadEntryData(fields, reader, i, entry.head, entry.field, entry.isNew, entry.nameRefused, entry.status);
}

}  // namespace zorbel_message_imp

namespace {

// The start of a read at the thread's read depth: the depth bound, the header (its what code into
// what) and a table sized for the announced entries (when retCapacity is given, the capacity the
// table needs is set there instead, 0 when it has room). In line in Message::Unflatten, which
// every Message read goes through.
[[gnu::always_inline]] inline status_t ReadMessageHeader(const void* id, MessageFieldTable& fields, uint32& what,
                                                         const uint8* buffer, uint32 numBytes, uint32& retNumEntries,
                                                         uint32* retCapacity = nullptr) {
  using zorbel_message_imp::ReadWord32At;

  // Every refusal removes the fields (keeping the table's storage for the next read).
  if (zorbel_message_imp::tMessageReadDepth > zorbel_message_imp::kMaxMessageNestingDepth) {
    fields.Clear();
    ZLOG(ZORBEL_LOG_DEBUG, kNestedTooDeepFormat, id, numBytes, zorbel_message_imp::kMaxMessageNestingDepth);
    return kBadData;
  }

  uint32 offset = 0, protocol = 0, numEntries = 0;
  if (!ReadWord32At(buffer, numBytes, offset, protocol)) {
    fields.Clear();
    ZLOG(ZORBEL_LOG_DEBUG, kNoProtocolFormat, id, numBytes, kBadArgument.GetText());
    return kBadArgument;
  }
  if (protocol != zorbel_message_imp::kMessageProtocolWord) {
    fields.Clear();
    ZLOG(ZORBEL_LOG_DEBUG, kBadProtocolFormat, id, protocol, numBytes);
    return kBadData;
  }
  if (!ReadWord32At(buffer, numBytes, offset, what)) {
    fields.Clear();
    ZLOG(ZORBEL_LOG_DEBUG, kNoWhatFormat, id, numBytes, kBadArgument.GetText());
    return kBadArgument;
  }
  if (!ReadWord32At(buffer, numBytes, offset, numEntries)) {
    fields.Clear();
    ZLOG(ZORBEL_LOG_DEBUG, kNoEntryCountFormat, id, numBytes, what, kBadArgument.GetText());
    return kBadArgument;
  }
  const uint32 maxPossibleEntries = numBytes / 12;
  if (numEntries > maxPossibleEntries) {
    fields.Clear();
    ZLOG(ZORBEL_LOG_DEBUG, kTooManyEntriesFormat, id, numBytes, what, numEntries, maxPossibleEntries);
    return kBadData;
  }
  // Room for the announced entries, but no more than the bytes after the header can hold; a
  // large table gets one of the few capacities that given-up tables are kept in.
  const uint32 roomFor = (numBytes - offset) / kMinEntrySize;
  const uint32 wanted = numEntries < roomFor ? numEntries : roomFor;
  if (retCapacity != nullptr) {
    *retCapacity = (wanted > fields.GetCapacity()) ? MessageFieldTable::ReadingCapacityFor(wanted) : 0;
  } else if (wanted > fields.GetCapacity()) {  // else there is room already (EnsureSize would do nothing)
    const status_t sized = fields.EnsureSize(MessageFieldTable::ReadingCapacityFor(wanted));
    if (sized.IsError()) {
      fields.Clear();
      return sized;
    }
  }
  retNumEntries = numEntries;
  return kOK;
}

}  // namespace

status_t Message::BeginUnflatten(const uint8* buffer, uint32 numBytes, uint32& retNumEntries, uint32& retCapacity) {
  return ReadMessageHeader(Id(this), mFields, mWhat, buffer, numBytes, retNumEntries, &retCapacity);
}

status_t Message::Unflatten(const uint8* buffer, uint32 numBytes) {
  // The fields are kept until the entries show which of them can be read again in place.
  zorbel_message_imp::ScopedMessageReadDepth depth(zorbel_message_imp::tMessageReadDepth + 1);
  uint32 numEntries = 0;
  ZRETURN_ON_ERROR(ReadMessageHeader(Id(this), mFields, mWhat, buffer, numBytes, numEntries));
  const uint32 offset = zorbel_message_imp::kMessageHeaderSize;

  EntryReader reader(this, buffer, numBytes, numEntries);
  uint32 i = 0;  // entries read
  status_t ret;
  bool dataRefused = false;

  // While the entries come in the order and with the names and codes of the fields there are, each
  // field is read again in place. (A registered iterator is walking the fields: they are not
  // touched then, but removed, and the entries read as new ones.)
  // The pass keeps its position in locals and reads a plain value or a String in line; an entry
  // whose framing is not whole ends it where it starts, and the reading below says what is wrong
  // with it.
  if (mFields.GetNumRegisteredIterators() > 0) mFields.Clear();
  const uint8* at = buffer + offset;
  uint32 left = numBytes - offset;
  const uint8* const end = buffer + numBytes;
  mFields.ForEachEntryUntil([&](const String& name, MessageField& field) __attribute__((always_inline)) {
    if (i == numEntries) return false;
    const uint8* next = at;
    uint32 nextLeft = left;
    EntryHead head;
    if (!EntryReader::TryReadEntryAt(next, nextLeft, head) || head.typeCode != field.TypeCode() ||
        !IsNamed(name, head)) {
      return false;  // read again below, as a new field (or refused there)
    }
    if (!field.TryReadInlineAgain(head.data, head.dataLength, uint32(end - head.data), ret)) {
      ret = field.Unflatten(head.data, head.dataLength);
    }
    if (ret.IsError()) {
      dataRefused = true;
      const EntryHead refused = head;  // only this path needs the framing in memory
      reader.RefuseData(i, refused, ret);
      return false;
    }
    at = next;
    left = nextLeft;
    i++;
    return true;
  });
  reader.SetOffset(uint32(at - buffer));
  if (dataRefused) {
    mFields.Clear();
    return ret;
  }
  // The fields after those read again are left from the previous content (all at once when none
  // was read again: the entries then go in as into an empty table).
  if (i == 0) {
    if (mFields.HasItems()) mFields.Clear();
  } else {
    while (mFields.GetCount() > i) (void)mFields.Remove(*mFields.GetLastKey());
  }
  if (ret.IsError()) return ret;

  // The remaining entries, as new fields (or again into a field of a name read before). Into a
  // table that is empty now, the names are appended without hashing them while it takes them that
  // way: the table builds its index when it is first looked up, and a Message that is only walked
  // never does.
  if (mFields.IsEmpty() && i < numEntries && (ret = ReadNewEntriesUnindexed(mFields, reader, i, numEntries)).IsError()) {
    return ret;
  }
  for (; i < numEntries; i++) {
    zorbel_message_imp::LocatedEntry entry;
    ZRETURN_ON_ERROR(zorbel_message_imp::LocateEntry(mFields, reader, i, entry));
    ZRETURN_ON_ERROR(
        ReadEntryData(mFields, reader, i, entry.head, entry.field, entry.isNew, entry.nameRefused, entry.status));
  }
  return kOK;  // bytes after the last entry are not looked at
}

}  // namespace zorbel
