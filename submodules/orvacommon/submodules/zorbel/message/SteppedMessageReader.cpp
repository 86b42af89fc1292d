#include "message/SteppedMessageReader.h"

#include "message/FlatCountableRefDataArray.h"
#include "syslog/SysLog.h"

namespace zorbel {

using zorbel_message_imp::EntryHead;
using zorbel_message_imp::EntryReader;
using zorbel_message_imp::LocatedEntry;
using zorbel_message_imp::RefuseEntryData;
using zorbel_message_imp::ScopedMessageReadDepth;

namespace {

constexpr char kTooDeepText[] = "SteppedMessageReader: a level past the reader's nesting bound";

}  // namespace

SteppedMessageReader::SteppedMessageReader(uint32 maxBytesAtOnce) : mMaxBytesAtOnce(maxBytesAtOnce), mNumLevels(0) {}

SteppedMessageReader::~SteppedMessageReader() { Abandon(); }

void SteppedMessageReader::Begin(const MessageRef& message, const uint8* bytes, uint32 numBytes) {
  Abandon();
  if (message() == nullptr) return;
  mRoot = message;
  message()->Clear();
  Level& root = mLevels[0];
  root.message = message();
  root.reader = EntryReader(message(), bytes, numBytes, 0);
  mNumLevels = 1;
}

void SteppedMessageReader::Abandon() {
  while (mNumLevels > 0) ResetLevel(mLevels[--mNumLevels]);
  mRoot.Reset();
}

void SteppedMessageReader::ResetLevel(Level& level) { level = Level(); }

status_t SteppedMessageReader::Continue(uint32 budgetBytes, bool& retDone) {
  retDone = false;
  uint32 spent = 0;
  while (mNumLevels > 0) {
    const status_t r = Step(spent);
    if (r.IsError()) {
      const status_t answer = Unwind(r);
      Abandon();
      return answer;
    }
    if (spent >= budgetBytes) break;
  }
  if (mNumLevels == 0) {
    mRoot.Reset();
    retDone = true;
  }
  return kOK;
}

status_t SteppedMessageReader::Step(uint32& spent) {
  Level& level = mLevels[mNumLevels - 1];
  // The depth of this level bounds its header, and what is read at once inside it goes one deeper.
  ScopedMessageReadDepth depth(mNumLevels);
  Message& message = *level.message;
  if (!level.headerRead) {
    uint32 numEntries = 0;
    ZRETURN_ON_ERROR(message.BeginUnflatten(level.reader.Buffer(), level.reader.NumBytes(), numEntries));
    level.reader = EntryReader(&message, level.reader.Buffer(), level.reader.NumBytes(), numEntries);
    level.headerRead = true;
    spent += zorbel_message_imp::kMessageHeaderSize;
    return kOK;
  }
  if (level.entry.field != nullptr) return StepItem(level, spent);
  if (level.nextEntry == level.reader.NumEntries()) return Pop();  // bytes after the last entry are not looked at

  MessageFieldTable& fields = message.mFields;
  LocatedEntry entry;
  ZRETURN_ON_ERROR(zorbel_message_imp::LocateEntry(fields, level.reader, level.nextEntry, entry));
  const EntryHead& head = entry.head;
  spent += zorbel_message_imp::kMinEntrySize + head.nameFieldLength;
  zorbel_message_imp::MessageField* field = entry.field;
  const bool nestedInSteps = (head.typeCode == kMessageTypeCode) && (head.dataLength > mMaxBytesAtOnce) &&
                             (field != nullptr) && (entry.isNew || field->TypeCode() == kMessageTypeCode);
  if (!nestedInSteps) {
    ZRETURN_ON_ERROR(zorbel_message_imp::ReadLocatedEntry(fields, level.reader, level.nextEntry, entry));
    spent += head.dataLength;
    level.nextEntry++;
    return kOK;
  }

  // Nested Messages too large to read at once, read as the field's own reader reads them: one
  // whose size word spans the data is one inline item, anything else an array of them.
  field->ResetToEmpty(kMessageTypeCode);
  level.entry = entry;
  const bool single = (head.dataLength >= 4) && (zorbel_message_imp::ReadWord32(head.data) == head.dataLength - 4);
  if (single) {
    const MessageRef nested = GetMessageFromPool();
    if (nested() == nullptr) return RefuseEntryData(fields, level.reader, level.nextEntry, head, kOutOfMemory);
    Push(nested, head.data + 4, head.dataLength - 4);
    return kOK;
  }
  level.array = field->CreateDataArray(kMessageTypeCode);
  if (level.array() == nullptr) return RefuseEntryData(fields, level.reader, level.nextEntry, head, kOutOfMemory);
  level.itemOffset = 0;
  return kOK;
}

status_t SteppedMessageReader::StepItem(Level& level, uint32& spent) {
  MessageFieldTable& fields = level.message->mFields;
  const EntryHead& head = level.entry.head;
  MessageDataArray& array = static_cast<MessageDataArray&>(*level.array());
  if (level.itemOffset >= head.dataLength) {
    level.entry.field->SetArray(std::move(level.array));
    level.entry = LocatedEntry();
    level.nextEntry++;
    return kOK;
  }
  uint32 offset = level.itemOffset, itemSize = 0;
  status_t r = array.ReadItemSize(head.data, head.dataLength, offset, itemSize);
  if (r.IsError()) return RefuseEntryData(fields, level.reader, level.nextEntry, head, r);
  const MessageRef item = GetMessageFromPool();
  if (item() == nullptr) return RefuseEntryData(fields, level.reader, level.nextEntry, head, kOutOfMemory);
  spent += 4;
  if (itemSize > mMaxBytesAtOnce) {
    level.itemOffset = offset;
    level.itemSize = itemSize;
    Push(item, head.data + offset, itemSize);
    return kOK;
  }
  r = item()->Unflatten(head.data + offset, itemSize);
  if (r.IsError()) {
    array.RefuseItem(offset, head.dataLength, itemSize, r);
    return RefuseEntryData(fields, level.reader, level.nextEntry, head, r);
  }
  r = array.AddDataItem(&item, sizeof(item));
  if (r.IsError()) return RefuseEntryData(fields, level.reader, level.nextEntry, head, r);
  level.itemOffset = offset + itemSize;
  spent += itemSize;
  return kOK;
}

void SteppedMessageReader::Push(const MessageRef& nested, const uint8* bytes, uint32 numBytes) {
  // A level is refused at its header once it is deeper than the bound: none goes past that.
  ZORBEL_ASSERT(mNumLevels < kMaxLevels, kTooDeepText);
  Level& level = mLevels[mNumLevels++];
  level.message = nested();
  level.held = nested;
  level.reader = EntryReader(nested(), bytes, numBytes, 0);
}

status_t SteppedMessageReader::Pop() {
  Level& read = mLevels[--mNumLevels];
  MessageRef nested = std::move(read.held);
  ResetLevel(read);
  if (mNumLevels == 0) return kOK;

  Level& parent = mLevels[mNumLevels - 1];
  if (parent.array() == nullptr) {
    parent.entry.field->SetInlineItem(&nested, sizeof(nested));
    parent.entry = LocatedEntry();
    parent.nextEntry++;
    return kOK;
  }
  const status_t r = parent.array()->AddDataItem(&nested, sizeof(nested));
  if (r.IsError()) return RefuseEntryData(parent.message->mFields, parent.reader, parent.nextEntry, parent.entry.head, r);
  parent.itemOffset += parent.itemSize;
  return kOK;
}

status_t SteppedMessageReader::Unwind(status_t refusal) {
  status_t r = refusal;
  while (mNumLevels > 1) {
    ResetLevel(mLevels[--mNumLevels]);
    Level& parent = mLevels[mNumLevels - 1];
    const EntryHead& head = parent.entry.head;
    if (parent.array() == nullptr) {
      r = kOutOfMemory;  // the field's reader tells a single nested Message that does not read so
    } else {
      static_cast<MessageDataArray&>(*parent.array()).RefuseItem(parent.itemOffset, head.dataLength, parent.itemSize, r);
    }
    r = RefuseEntryData(parent.message->mFields, parent.reader, parent.nextEntry, head, r);
  }
  return r;
}

}  // namespace zorbel
