#include "message/SteppedMessageReader.h"

#include "message/FlatCountableRefDataArray.h"
#include "syslog/SysLog.h"

namespace zorbel {

using zorbel_message_imp::EntryHead;
using zorbel_message_imp::EntryReader;
using zorbel_message_imp::kObjectReadUnits;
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

void SteppedMessageReader::ResetLevel(Level& level) {
  level.message = nullptr;
  level.held.Reset();
  level.reader = EntryReader(nullptr, nullptr, 0, 0);
  level.headerRead = false;
  level.table.Discard();
  level.nextEntry = 0;
  level.entry = LocatedEntry();
  level.parts.reset();
  level.array.Reset();
  level.itemOffset = level.itemSize = 0;
}

status_t SteppedMessageReader::Continue(uint32 budget, bool& retDone) {
  retDone = false;
  uint32 spent = 0;
  while (mNumLevels > 0) {
    const status_t r = Step(budget - spent, spent);
    if (r.IsError()) {
      const status_t answer = Unwind(r);
      Abandon();
      return answer;
    }
    if (spent >= budget) break;
  }
  if (mNumLevels == 0) {
    mRoot.Reset();
    retDone = true;
  }
  return kOK;
}

status_t SteppedMessageReader::Step(uint32 budget, uint32& spent) {
  Level& level = mLevels[mNumLevels - 1];
  // The depth of this level bounds its header, and what is read at once inside it goes one deeper.
  ScopedMessageReadDepth depth(mNumLevels);
  Message& message = *level.message;
  MessageFieldTable& fields = message.mFields;
  if (!level.headerRead) return ReadHeader(level, spent);
  if (level.table.GetCapacity() > 0) {  // the table, made a part at a time before any entry
    const uint32 positions = budget / level.table.GetPositionBytes();
    if (level.table.Continue(positions > 0 ? positions : 1)) fields.AdoptArray(level.table);
    spent += budget;
    return kOK;
  }
  if (level.entry.field != nullptr) return StepEntry(level, budget, spent);
  if (level.nextEntry == level.reader.NumEntries()) return Pop();  // bytes after the last entry are not looked at

  LocatedEntry entry;
  ZRETURN_ON_ERROR(zorbel_message_imp::LocateEntry(fields, level.reader, level.nextEntry, entry));
  const EntryHead& head = entry.head;
  spent += kObjectReadUnits + zorbel_message_imp::kMinEntrySize + head.nameFieldLength;
  zorbel_message_imp::MessageField* field = entry.field;
  const bool readable = (field != nullptr) && (entry.isNew || field->TypeCode() == head.typeCode);
  const bool nestedInSteps = readable && (head.typeCode == kMessageTypeCode) && (head.dataLength > mMaxBytesAtOnce);
  const uint32 units = DataUnits(head);
  // An entry that its field reads as an array, of more units than are read at once, is read a
  // part at a time; a single item (however large) and nested Messages are read as Unflatten reads
  // them.
  const bool inParts = readable && !nestedInSteps && (head.typeCode != kMessageTypeCode) && (units > mMaxBytesAtOnce) &&
                       (zorbel_message_imp::NumItemsInData(head.typeCode, head.data, head.dataLength) != 1);
  if (!nestedInSteps && !inParts) {
    ZRETURN_ON_ERROR(zorbel_message_imp::ReadLocatedEntry(fields, level.reader, level.nextEntry, entry));
    spent += units;
    level.nextEntry++;
    return kOK;
  }

  // Read as the field's own reader reads it: into an array of the entry's type code, or (nested
  // Messages) one whose size word spans the data as one inline item and anything else as an array.
  field->ResetToEmpty(head.typeCode);
  level.entry = entry;
  if (inParts) {
    level.array = field->CreateDataArray(head.typeCode);
    if (level.array() == nullptr) return RefuseEntryData(fields, level.reader, level.nextEntry, head, kOutOfMemory);
    const status_t r = level.array()->BeginUnflattenInParts(head.data, head.dataLength, level.parts);
    if (r.IsError()) return RefuseEntryData(fields, level.reader, level.nextEntry, head, r);
    if (level.parts == nullptr) {  // a kind of array that is read at once
      const status_t once = level.array()->Unflatten(head.data, head.dataLength);
      if (once.IsError()) return RefuseEntryData(fields, level.reader, level.nextEntry, head, once);
      return EndEntry(level);
    }
    return kOK;
  }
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

uint32 SteppedMessageReader::DataUnits(const EntryHead& head) {
  uint64 units = head.dataLength;
  // Items that are objects of their own (Strings, byte buffers) cost their count, which their
  // count word states and their size words bound.
  if ((zorbel_message_imp::FixedItemFlatSize(head.typeCode) == 0) && (head.typeCode != kMessageTypeCode) &&
      (head.dataLength >= 4)) {
    const uint32 stated = zorbel_message_imp::ReadWord32(head.data);
    const uint32 bound = head.dataLength / 4;
    units += uint64(stated < bound ? stated : bound) * kObjectReadUnits;
  }
  return units < 0xFFFFFFFF ? uint32(units) : 0xFFFFFFFF;
}

status_t SteppedMessageReader::ReadHeader(Level& level, uint32& spent) {
  Message& message = *level.message;
  MessageFieldTable& fields = message.mFields;
  uint32 numEntries = 0, capacity = 0;
  ZRETURN_ON_ERROR(message.BeginUnflatten(level.reader.Buffer(), level.reader.NumBytes(), numEntries, capacity));
  level.reader = EntryReader(&message, level.reader.Buffer(), level.reader.NumBytes(), numEntries);
  level.headerRead = true;
  spent += zorbel_message_imp::kMessageHeaderSize;
  if (capacity == 0) return kOK;
  // A large table is made in parts; one that cannot be had so is sized as Message::Unflatten sizes
  // it (its array made by the first entry, which is refused as there when there is no memory).
  if ((capacity > kMaxTablePositionsAtOnce) && level.table.Begin(capacity).IsOK()) {
    if (level.table.IsMade()) fields.AdoptArray(level.table);  // a kept array, made already
    return kOK;
  }
  const status_t sized = fields.EnsureSize(capacity);
  if (sized.IsError()) fields.Clear();
  return sized;
}

status_t SteppedMessageReader::StepEntry(Level& level, uint32 budget, uint32& spent) {
  if (level.parts == nullptr) return StepItem(level, spent);
  bool done = false;
  const status_t r = level.parts->Continue(budget, spent, done);
  if (r.IsError()) return RefuseEntryData(level.message->mFields, level.reader, level.nextEntry, level.entry.head, r);
  return done ? EndEntry(level) : kOK;
}

status_t SteppedMessageReader::EndEntry(Level& level) {
  level.parts.reset();
  level.entry.field->SetArray(std::move(level.array));
  level.entry = LocatedEntry();
  level.nextEntry++;
  return kOK;
}

status_t SteppedMessageReader::StepItem(Level& level, uint32& spent) {
  MessageFieldTable& fields = level.message->mFields;
  const EntryHead& head = level.entry.head;
  MessageDataArray& array = static_cast<MessageDataArray&>(*level.array());
  if (level.itemOffset >= head.dataLength) return EndEntry(level);
  uint32 offset = level.itemOffset, itemSize = 0;
  status_t r = array.ReadItemSize(head.data, head.dataLength, offset, itemSize);
  if (r.IsError()) return RefuseEntryData(fields, level.reader, level.nextEntry, head, r);
  const MessageRef item = GetMessageFromPool();
  if (item() == nullptr) return RefuseEntryData(fields, level.reader, level.nextEntry, head, kOutOfMemory);
  spent += kObjectReadUnits + 4;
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
