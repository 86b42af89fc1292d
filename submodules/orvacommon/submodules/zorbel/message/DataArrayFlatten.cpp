// The byte form of the Message field arrays: each array's data form (the data of an entry that
// holds its items), its size, writer and reader.
//
// Primitive values move in bulk: one or two runs per array, because the ring storage of a Queue
// may wrap once. Readers check every count and size word against the bytes that remain and never
// reserve more items than those bytes could hold.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "message/FixedSizeFlatObjectArray.h"
#include "message/FlatCountableRefDataArray.h"
#include "message/MessageByteFormat.h"
#include "message/PrimitiveTypeDataArray.h"
#include "message/StringDataArray.h"
#include "message/TagDataArray.h"
#include "syslog/SysLog.h"

namespace zorbel {

using zorbel_message_imp::AbstractDataArray;
using zorbel_message_imp::ReadWord32At;
using zorbel_message_imp::WriteWord32;

namespace {

constexpr char kTagFlattenText[] = "Message::TagDataArray:Flatten()  This method should never be called!";

constexpr char kPrimitiveSizeFormat[] = "PrimitiveTypeDataArray %p:  Unexpected numBytes %u/%u\n";
constexpr char kFixedSizeFormat[] = "FixedSizeDataArray %p:  Unexpected numBytes %u/%u\n";
constexpr char kFixedItemFormat[] = "FixedSizeDataArray %p:  Error unflattened item %u/%u [%s]\n";
constexpr char kStringCountFormat[] =
    "VariableSizeFlatObjectArray %p:  Read of numElements failed (inputBufferBytes=%u) ret=[%s]\n";
constexpr char kStringSizeWordFormat[] =
    "VariableSizeFlatObjectArray %p:  Read of element size failed (inputBufferBytes=%u, i=%u/%u) ret=[%s]\n";
constexpr char kStringZeroSizeFormat[] =
    "VariableSizeFlatObjectArray %p:  Element size was zero! (inputBufferBytes=%u, i=%u/%u)\n";
constexpr char kStringTooLargeFormat[] =
    "VariableSizeFlatObjectArray %p:  Element size was too large! (inputBufferBytes=%u, i=%u/%u, readOffset=%u, "
    "elementSize=%u)\n";
constexpr char kStringElementFormat[] =
    "VariableSizeFlatObjectArray %p:  Error unflattening element! (inputBufferBytes=%u, i=%u/%u, readOffset=%u, "
    "elementSize=%u) ret=[%s]\n";
constexpr char kBufferCountFormat[] = "ByteBufferDataArray %p:  Error reading numItems (numBytes=%u) [%s]\n";
constexpr char kBufferSizeWordFormat[] =
    "ByteBufferDataArray %p:  Error reading item size (i=%u/%u, readOffset=%u, numBytes=%u) ret=[%s]\n";
constexpr char kBufferTooLargeFormat[] =
    "ByteBufferDataArray %p:  Item size too large (i=%u/%u, readOffset=%u, numBytes=%u, readFs=%u)\n";
constexpr char kMessageSizeWordFormat[] =
    "MessageDataArray %p:  Read of sub-message size failed (readOffset=%u, numBytes=%u) ret=[%s]\n";
constexpr char kMessageTooLargeFormat[] =
    "MessageDataArray %p:  Sub-message size too large (readOffset=%u, numBytes=%u, readFs=%u)\n";
constexpr char kMessageNotReadFormat[] =
    "MessageDataArray %p:  Sub-message unflatten failed (readOffset=%u, numBytes=%u, readFs=%u) ret=[%s]\n";

// Each String element takes at least its size word and one byte; each raw item its size word.
constexpr uint32 kMinFlatStringElementSize = StringDataArray::kMinItemBytes;
constexpr uint32 kMinFlatRawItemSize = ByteBufferDataArray::kMinItemBytes;

const void* Id(const void* object) { return object; }

// The offset bound of ReadItems when only the item count bounds the read.
constexpr uint32 kNoOffsetBound = 0xFFFFFFFF;

uint32 Min(uint32 a, uint32 b) { return (a < b) ? a : b; }
uint32 Max(uint32 a, uint32 b) { return (a > b) ? a : b; }

// How many of the first `count` items of a queue lie in consecutive slots from item 0 on: all of
// them, unless the ring storage wraps, in which case the address drops at the wrap.
template <class T>
uint32 ContiguousRun(const Queue<T>& items, uint32 count) {
  if (count == 0) return 0;
  const uintptr_t first = reinterpret_cast<uintptr_t>(&items[0]);
  auto inRun = [&](uint32 i) { return reinterpret_cast<uintptr_t>(&items[i]) == first + uintptr_t(i) * sizeof(T); };
  if (inRun(count - 1)) return count;
  uint32 lo = 1, hi = count - 1;  // item lo - 1 is in the run, item hi is not
  while (lo < hi) {
    const uint32 mid = lo + (hi - lo) / 2;
    if (inRun(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Whether a counting reference is the only one to its object, so that the object can be read
// into in place.
template <class RefType>
bool IsOnlyHolder(const RefType& ref) {
  return ref() != nullptr && ref.IsRefCounting() && ref()->GetRefCount() == 1;
}

// Item i of an array being read again: the slot replaced when there is one, a new last item if not.
template <class R>
status_t PutItemAt(Queue<R>& items, uint32 i, const R& item) {
  if (i < items.GetNumItems()) {
    items[i] = item;
    return kOK;
  }
  return items.AddTail(item);
}

// The byte buffer (of exactly that class) that only this reference holds; null otherwise.
ByteBuffer* OwnedPlainByteBuffer(const FlatCountableRef& ref) {
  if (!IsOnlyHolder(ref) || typeid(*ref()) != typeid(ByteBuffer)) return nullptr;
  return static_cast<ByteBuffer*>(ref());
}

}  // namespace

namespace zorbel_message_imp {

// A read in parts, the same for every class that reads so: the room for the items first (made a
// part at a time, as building millions of slots touches every page of them), then the items, each
// part with the class's own steps of Unflatten.
template <class Array>
class ArrayPartsReadOf final : public ArrayPartsRead {
 public:
  ArrayPartsReadOf(Array& array, const uint8* buffer, uint32 numBytes)
      : mArray(array), mBuffer(buffer), mNumBytes(numBytes) {}

  status_t Begin() {
    uint32 room = 0;
    ZRETURN_ON_ERROR(mArray.BeginRead(mBuffer, mNumBytes, mCursor, &room));
    return mRoom.Begin(room);
  }

  status_t Continue(uint32 budget, uint32& spent, bool& retDone) override {
    retDone = false;
    if (!mRoom.IsMade()) {
      const uint32 slots = Max(1, budget / uint32(sizeof(typename Array::Item)));
      if (mRoom.Continue(slots)) mArray.mItems.TakeRoom(mRoom);
      spent += budget;
      return kOK;
    }
    const ItemCursor before = mCursor;
    const uint32 items = budget / (Array::kItemUnits + Array::kMinItemBytes);
    const uint32 untilIndex =
        (mCursor.numItems - mCursor.index > items) ? mCursor.index + Max(1, items) : mCursor.numItems;
    const uint32 untilOffset = (mNumBytes - mCursor.offset > budget) ? mCursor.offset + budget : kNoOffsetBound;
    const status_t r = mArray.ReadItems(mBuffer, mNumBytes, mCursor, untilIndex, untilOffset);
    spent += (mCursor.offset - before.offset) + (mCursor.index - before.index) * Array::kItemUnits;
    if (r.IsError() || mCursor.index == mCursor.numItems) {
      mArray.EndRead(mCursor);
      retDone = r.IsOK();
    }
    return r;
  }

 private:
  Array& mArray;
  const uint8* mBuffer;
  uint32 mNumBytes;
  ItemCursor mCursor;
  typename Queue<typename Array::Item>::RoomInSteps mRoom;
};

}  // namespace zorbel_message_imp

namespace {

template <class Array>
status_t BeginReadInParts(Array& array, const uint8* buffer, uint32 numBytes,
                          std::unique_ptr<zorbel_message_imp::ArrayPartsRead>& retRead) {
  retRead.reset();
  std::unique_ptr<zorbel_message_imp::ArrayPartsReadOf<Array>> read(
      new (std::nothrow) zorbel_message_imp::ArrayPartsReadOf<Array>(array, buffer, numBytes));
  if (read == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return kOutOfMemory;
  }
  ZRETURN_ON_ERROR(read->Begin());
  retRead = std::move(read);
  return kOK;
}

// The Point and Rect byte forms for the one array template that holds either.
void ReadFlatItem(Point& p, const uint8* in) { zorbel_message_imp::ReadPoint(in, p); }
void ReadFlatItem(Rect& r, const uint8* in) { zorbel_message_imp::ReadRect(in, r); }

uint8* WriteFlatItem(const Point& p, uint8* out) { return zorbel_message_imp::WritePoint(p, out); }
uint8* WriteFlatItem(const Rect& r, uint8* out) { return zorbel_message_imp::WriteRect(r, out); }

// ---- Writers that report where they stopped -------------------------------------------------
// The first min(count, maxItems) numbers, in at most two runs (the ring storage may wrap once). The
// network-order conversions of these arrays copy the values unchanged on this little-endian host
// (see DataArrays.cpp), so the Message writer copies the runs itself.
template <class T>
uint8* WriteNumbers(const Queue<T>& items, uint8* out, uint32 maxItems) {
  const uint32 m = Min(items.GetNumItems(), maxItems);
  const uint32 run = ContiguousRun(items, m);
  if (run > 0) memcpy(out, &items[0], uint64(run) * sizeof(T));
  if (run < m) memcpy(out + uint64(run) * sizeof(T), &items[run], uint64(m - run) * sizeof(T));
  return out + uint64(m) * sizeof(T);
}

uint8* WriteStrings(const StringDataArray& array, uint8* out, uint32 maxItems) {
  const Queue<String>& items = array.GetItems();
  const uint32 m = Min(items.GetNumItems(), maxItems);
  WriteWord32(out, m);
  uint8* p = out + 4;
  for (uint32 i = 0; i < m; i++) p = zorbel_message_imp::WriteStringItem(items[i], p);
  return p;
}

uint8* WriteRawItems(const ByteBufferDataArray& array, uint8* out, uint32 maxItems) {
  const Queue<FlatCountableRef>& items = array.GetItems();
  const uint32 m = Min(items.GetNumItems(), maxItems);
  WriteWord32(out, m);
  uint8* p = out + 4;
  for (uint32 i = 0; i < m; i++) p = zorbel_message_imp::WriteRawItem(items[i](), p);
  return p;
}

uint8* WriteMessageItems(const MessageDataArray& array, uint8* out, uint32 maxItems) {
  const Queue<MessageRef>& items = array.GetItems();
  const uint32 m = Min(items.GetNumItems(), maxItems);
  uint8* p = out;
  for (uint32 i = 0; i < m; i++) p = zorbel_message_imp::WriteMessageItem(items[i](), p);
  return p;
}

}  // namespace

// ---- Sizes and writers by type code, for the Message writer ---------------------------------
namespace zorbel_message_imp {

uint64 GetArrayDataFlatSize(const AbstractDataArray& array) {
  const uint32 typeCode = array.TypeCode();
  switch (typeCode) {
    case kStringTypeCode: {
      const Queue<String>& items = static_cast<const StringDataArray&>(array).GetItems();
      uint64 size = 4;  // the item count
      for (uint32 i = 0; i < items.GetNumItems(); i++) size += 4 + uint64(items[i].Length()) + 1;
      return size;
    }
    case kMessageTypeCode: {
      const Queue<MessageRef>& items = static_cast<const MessageDataArray&>(array).GetItems();
      uint64 size = 0;  // no item count
      for (uint32 i = 0; i < items.GetNumItems(); i++) size += GetMessageItemFlatSize(items[i]());
      return size;
    }
    case kTagTypeCode: return 0;
    default: break;
  }
  if (const uint32 itemSize = FixedItemFlatSize(typeCode)) return uint64(array.GetNumItems()) * itemSize;

  // 'RAWT' and every code without an array class of its own.
  const Queue<FlatCountableRef>& items = static_cast<const ByteBufferDataArray&>(array).GetItems();
  uint64 size = 4;  // the item count
  for (uint32 i = 0; i < items.GetNumItems(); i++) size += 4 + GetRawItemFlatSize(items[i]());
  return size;
}

uint8* WriteArrayData(const AbstractDataArray& array, uint32 typeCode, uint8* out, uint32 maxItems) {
  switch (typeCode) {
    case kStringTypeCode: return WriteStrings(static_cast<const StringDataArray&>(array), out, maxItems);
    case kMessageTypeCode: return WriteMessageItems(static_cast<const MessageDataArray&>(array), out, maxItems);
    case kTagTypeCode: return out;  // never written
    // The numbers straight from the storage, without the array's virtual steps.
    case kInt8TypeCode: return WriteNumbers(static_cast<const Int8DataArray&>(array).GetItems(), out, maxItems);
    case kInt16TypeCode: return WriteNumbers(static_cast<const Int16DataArray&>(array).GetItems(), out, maxItems);
    case kInt32TypeCode: return WriteNumbers(static_cast<const Int32DataArray&>(array).GetItems(), out, maxItems);
    case kInt64TypeCode: return WriteNumbers(static_cast<const Int64DataArray&>(array).GetItems(), out, maxItems);
    case kFloatTypeCode: return WriteNumbers(static_cast<const FloatDataArray&>(array).GetItems(), out, maxItems);
    case kDoubleTypeCode: return WriteNumbers(static_cast<const DoubleDataArray&>(array).GetItems(), out, maxItems);
    default: break;
  }
  if (const uint32 itemSize = FixedItemFlatSize(typeCode)) {
    array.Flatten(out, maxItems);
    return out + uint64(Min(array.GetNumItems(), maxItems)) * itemSize;
  }
  return WriteRawItems(static_cast<const ByteBufferDataArray&>(array), out, maxItems);
}

}  // namespace zorbel_message_imp

// ---- Primitive arrays -----------------------------------------------------------------------
template <class T>
uint32 PrimitiveTypeDataArray<T>::FlattenedSize() const {
  return zorbel_message_imp::ClampFlattenedSize(uint64(this->mItems.GetNumItems()) * sizeof(T));
}

template <class T>
void PrimitiveTypeDataArray<T>::Flatten(uint8* buffer, uint32 maxItems) const {
  const Queue<T>& items = this->mItems;
  const uint32 m = Min(items.GetNumItems(), maxItems);
  if constexpr (std::is_same<T, bool>::value) {
    for (uint32 i = 0; i < m; i++) buffer[i] = items[i] ? 1 : 0;
  } else {
    const uint32 run = ContiguousRun(items, m);
    if (run > 0) this->ConvertToNetworkByteOrder(buffer, &items[0], run);
    if (run < m) this->ConvertToNetworkByteOrder(buffer + uint64(run) * sizeof(T), &items[run], m - run);
  }
}

template <class T>
status_t PrimitiveTypeDataArray<T>::Unflatten(const uint8* buffer, uint32 numBytes) {
  zorbel_message_imp::ItemCursor cursor;
  ZRETURN_ON_ERROR(BeginRead(buffer, numBytes, cursor, nullptr));
  return ReadItems(buffer, numBytes, cursor, cursor.numItems, kNoOffsetBound);
}

template <class T>
status_t PrimitiveTypeDataArray<T>::BeginUnflattenInParts(
    const uint8* buffer, uint32 numBytes, std::unique_ptr<zorbel_message_imp::ArrayPartsRead>& retRead) {
  return BeginReadInParts(*this, buffer, numBytes, retRead);
}

template <class T>
inline status_t PrimitiveTypeDataArray<T>::BeginRead(const uint8*, uint32 numBytes,
                                                     zorbel_message_imp::ItemCursor& cursor, uint32* retRoom) {
  // Plain values need no room made in parts: the storage of a new array is not touched until the
  // values are read into it.
  if (retRoom) *retRoom = 0;
  Queue<T>& items = this->mItems;
  items.Clear();
  if (numBytes % sizeof(T) != 0) {
    ZLOG(ZORBEL_LOG_DEBUG, kPrimitiveSizeFormat, Id(this), numBytes, uint32(sizeof(T)));
    return kBadArgument;
  }
  if constexpr (std::is_same<T, void*>::value) {
    return kUnimplemented;  // addresses of another process mean nothing here
  } else {
    cursor.numItems = numBytes / uint32(sizeof(T));
    return items.EnsureSize(cursor.numItems, true);
  }
}

template <class T>
inline status_t PrimitiveTypeDataArray<T>::ReadItems(const uint8* buffer, uint32,
                                                     zorbel_message_imp::ItemCursor& cursor, uint32 untilIndex,
                                                     uint32) {
  Queue<T>& items = this->mItems;
  const uint32 from = cursor.index;
  const uint32 to = Min(untilIndex, cursor.numItems);
  if constexpr (std::is_same<T, bool>::value) {
    for (uint32 i = from; i < to; i++) items[i] = (buffer[i] != 0);
  } else if constexpr (!std::is_same<T, void*>::value) {
    // Resized from empty, the items lie in one run from slot 0; the second run is for safety.
    const uint32 run = ContiguousRun(items, to);
    if (from < run) this->ConvertFromNetworkByteOrder(&items[from], buffer + uint64(from) * sizeof(T), run - from);
    const uint32 second = Max(from, run);
    if (second < to)
      this->ConvertFromNetworkByteOrder(&items[second], buffer + uint64(second) * sizeof(T), to - second);
  }
  cursor.index = to;
  cursor.offset = to * uint32(sizeof(T));
  return kOK;
}

template <class T>
inline void PrimitiveTypeDataArray<T>::EndRead(const zorbel_message_imp::ItemCursor&) {}

#define ZORBEL_PRIMITIVE_FLAT_MEMBERS(T)                                        \
  template uint32 PrimitiveTypeDataArray<T>::FlattenedSize() const;             \
  template void PrimitiveTypeDataArray<T>::Flatten(uint8*, uint32) const;       \
  template status_t PrimitiveTypeDataArray<T>::Unflatten(const uint8*, uint32); \
  template status_t PrimitiveTypeDataArray<T>::BeginUnflattenInParts(           \
      const uint8*, uint32, std::unique_ptr<zorbel_message_imp::ArrayPartsRead>&);

ZORBEL_PRIMITIVE_FLAT_MEMBERS(bool)
ZORBEL_PRIMITIVE_FLAT_MEMBERS(int8)
ZORBEL_PRIMITIVE_FLAT_MEMBERS(int16)
ZORBEL_PRIMITIVE_FLAT_MEMBERS(int32)
ZORBEL_PRIMITIVE_FLAT_MEMBERS(int64)
ZORBEL_PRIMITIVE_FLAT_MEMBERS(float)
ZORBEL_PRIMITIVE_FLAT_MEMBERS(double)
ZORBEL_PRIMITIVE_FLAT_MEMBERS(void*)

#undef ZORBEL_PRIMITIVE_FLAT_MEMBERS

// ---- Points and Rects -----------------------------------------------------------------------
template <class T, uint32 ItemFlatSize, uint32 ItemTypeCode>
uint32 FixedSizeFlatObjectArray<T, ItemFlatSize, ItemTypeCode>::FlattenedSize() const {
  return zorbel_message_imp::ClampFlattenedSize(uint64(this->mItems.GetNumItems()) * ItemFlatSize);
}

template <class T, uint32 ItemFlatSize, uint32 ItemTypeCode>
void FixedSizeFlatObjectArray<T, ItemFlatSize, ItemTypeCode>::Flatten(uint8* buffer, uint32 maxItems) const {
  const uint32 m = Min(this->mItems.GetNumItems(), maxItems);
  for (uint32 i = 0; i < m; i++) buffer = WriteFlatItem(this->mItems[i], buffer);
}

template <class T, uint32 ItemFlatSize, uint32 ItemTypeCode>
status_t FixedSizeFlatObjectArray<T, ItemFlatSize, ItemTypeCode>::Unflatten(const uint8* buffer, uint32 numBytes) {
  zorbel_message_imp::ItemCursor cursor;
  ZRETURN_ON_ERROR(BeginRead(buffer, numBytes, cursor, nullptr));
  return ReadItems(buffer, numBytes, cursor, cursor.numItems, kNoOffsetBound);
}

template <class T, uint32 ItemFlatSize, uint32 ItemTypeCode>
status_t FixedSizeFlatObjectArray<T, ItemFlatSize, ItemTypeCode>::BeginUnflattenInParts(
    const uint8* buffer, uint32 numBytes, std::unique_ptr<zorbel_message_imp::ArrayPartsRead>& retRead) {
  return BeginReadInParts(*this, buffer, numBytes, retRead);
}

template <class T, uint32 ItemFlatSize, uint32 ItemTypeCode>
inline status_t FixedSizeFlatObjectArray<T, ItemFlatSize, ItemTypeCode>::BeginRead(
    const uint8*, uint32 numBytes, zorbel_message_imp::ItemCursor& cursor, uint32* retRoom) {
  if (retRoom) *retRoom = 0;
  Queue<T>& items = this->mItems;
  items.Clear();
  if (numBytes % ItemFlatSize != 0) {
    ZLOG(ZORBEL_LOG_DEBUG, kFixedSizeFormat, Id(this), numBytes, ItemFlatSize);
    return kBadArgument;
  }
  cursor.numItems = numBytes / ItemFlatSize;
  if (items.GetNumAllocatedItemSlots() >= cursor.numItems) return kOK;
  if (retRoom) {
    *retRoom = cursor.numItems;
    return kOK;
  }
  return items.EnsureSize(cursor.numItems);
}

template <class T, uint32 ItemFlatSize, uint32 ItemTypeCode>
inline status_t FixedSizeFlatObjectArray<T, ItemFlatSize, ItemTypeCode>::ReadItems(
    const uint8* buffer, uint32, zorbel_message_imp::ItemCursor& cursor, uint32 untilIndex, uint32) {
  Queue<T>& items = this->mItems;
  const uint32 n = cursor.numItems;
  const uint32 to = Min(untilIndex, n);
  for (uint32 i = cursor.index; i < to; i++) {
    T item;
    ReadFlatItem(item, buffer + uint64(i) * ItemFlatSize);
    const status_t ret = items.AddTail(item);
    if (ret.IsError()) {
      ZLOG(ZORBEL_LOG_DEBUG, kFixedItemFormat, Id(this), i, n, ret.GetText());
      return ret;
    }
    cursor.index = i + 1;
    cursor.offset = cursor.index * ItemFlatSize;
  }
  return kOK;
}

template <class T, uint32 ItemFlatSize, uint32 ItemTypeCode>
inline void FixedSizeFlatObjectArray<T, ItemFlatSize, ItemTypeCode>::EndRead(const zorbel_message_imp::ItemCursor&) {}

#define ZORBEL_FIXED_FLAT_MEMBERS(T, Size, Code)                                              \
  template uint32 FixedSizeFlatObjectArray<T, Size, Code>::FlattenedSize() const;             \
  template void FixedSizeFlatObjectArray<T, Size, Code>::Flatten(uint8*, uint32) const;       \
  template status_t FixedSizeFlatObjectArray<T, Size, Code>::Unflatten(const uint8*, uint32); \
  template status_t FixedSizeFlatObjectArray<T, Size, Code>::BeginUnflattenInParts(           \
      const uint8*, uint32, std::unique_ptr<zorbel_message_imp::ArrayPartsRead>&);

ZORBEL_FIXED_FLAT_MEMBERS(Point, 8, kPointTypeCode)
ZORBEL_FIXED_FLAT_MEMBERS(Rect, 16, kRectTypeCode)

#undef ZORBEL_FIXED_FLAT_MEMBERS

// ---- Strings --------------------------------------------------------------------------------
uint32 StringDataArray::FlattenedSize() const {
  return zorbel_message_imp::ClampFlattenedSize(zorbel_message_imp::GetArrayDataFlatSize(*this));
}

void StringDataArray::Flatten(uint8* buffer, uint32 maxItems) const { (void)WriteStrings(*this, buffer, maxItems); }

status_t StringDataArray::Unflatten(const uint8* buffer, uint32 numBytes) {
  // The Strings there are take the new elements in place (keeping their blocks), so that reading
  // the same kind of data again allocates nothing; the ones left over go at the end.
  zorbel_message_imp::ItemCursor cursor;
  status_t ret = BeginRead(buffer, numBytes, cursor, nullptr);
  if (ret.IsOK()) ret = ReadItems(buffer, numBytes, cursor, cursor.numItems, kNoOffsetBound);
  EndRead(cursor);
  return ret;
}

status_t StringDataArray::BeginUnflattenInParts(const uint8* buffer, uint32 numBytes,
                                                std::unique_ptr<zorbel_message_imp::ArrayPartsRead>& retRead) {
  return BeginReadInParts(*this, buffer, numBytes, retRead);
}

inline status_t StringDataArray::BeginRead(const uint8* buffer, uint32 numBytes, zorbel_message_imp::ItemCursor& cursor,
                                           uint32* retRoom) {
  if (retRoom) *retRoom = 0;
  uint32 numElements = 0;
  if (!ReadWord32At(buffer, numBytes, cursor.offset, numElements)) {
    ZLOG(ZORBEL_LOG_DEBUG, kStringCountFormat, Id(this), numBytes, kBadArgument.GetText());
    return kBadArgument;
  }
  cursor.numItems = numElements;
  if (numElements == 0) return kOK;
  // Room for the announced elements, but no more than the bytes could hold: a count word is
  // not to be trusted with an allocation of its own choosing.
  const uint32 room = Min(numElements, (numBytes - 4) / kMinFlatStringElementSize);
  if (retRoom && mItems.IsEmpty() && mItems.GetNumAllocatedItemSlots() < room) {
    *retRoom = room;
    return kOK;
  }
  return mItems.EnsureSize(room);
}

inline status_t StringDataArray::ReadItems(const uint8* buffer, uint32 numBytes, zorbel_message_imp::ItemCursor& cursor,
                                           uint32 untilIndex, uint32 untilOffset) {
  const uint32 numElements = cursor.numItems;
  uint32 offset = cursor.offset;
  for (uint32 i = cursor.index; i < untilIndex && offset < untilOffset; i++) {
    uint32 elementSize = 0;
    if (!ReadWord32At(buffer, numBytes, offset, elementSize)) {
      ZLOG(ZORBEL_LOG_DEBUG, kStringSizeWordFormat, Id(this), numBytes, i, numElements, kBadArgument.GetText());
      return kBadArgument;
    }
    if (elementSize == 0) {
      ZLOG(ZORBEL_LOG_DEBUG, kStringZeroSizeFormat, Id(this), numBytes, i, numElements);
      return kBadData;
    }
    if (elementSize > numBytes - offset) {
      ZLOG(ZORBEL_LOG_DEBUG, kStringTooLargeFormat, Id(this), numBytes, i, numElements, offset, elementSize);
      return kBadData;
    }
    String* element = (i < mItems.GetNumItems()) ? &mItems[i] : mItems.AddTailAndGet(GetDefaultObject<String>());
    const status_t ret = element ? element->SetFromChars(reinterpret_cast<const char*>(buffer + offset), elementSize)
                                 : kOutOfMemory;
    if (ret.IsError()) {
      ZLOG(ZORBEL_LOG_DEBUG, kStringElementFormat, Id(this), numBytes, i, numElements, offset, elementSize,
           ret.GetText());
      return ret;
    }
    offset += elementSize;
    cursor.index = i + 1;
    cursor.offset = offset;
  }
  return kOK;
}

inline void StringDataArray::EndRead(const zorbel_message_imp::ItemCursor& cursor) {
  (void)mItems.RemoveTailMulti(mItems.GetNumItems() - Min(cursor.index, mItems.GetNumItems()));
}

// ---- Raw data and other flattenable objects -------------------------------------------------
uint32 ByteBufferDataArray::FlattenedSize() const {
  return zorbel_message_imp::ClampFlattenedSize(zorbel_message_imp::GetArrayDataFlatSize(*this));
}

void ByteBufferDataArray::Flatten(uint8* buffer, uint32 maxItems) const {
  (void)WriteRawItems(*this, buffer, maxItems);
}

status_t ByteBufferDataArray::Unflatten(const uint8* buffer, uint32 numBytes) {
  zorbel_message_imp::ItemCursor cursor;
  status_t ret = BeginRead(buffer, numBytes, cursor, nullptr);
  if (ret.IsOK()) ret = ReadItems(buffer, numBytes, cursor, cursor.numItems, kNoOffsetBound);
  EndRead(cursor);
  return ret;
}

status_t ByteBufferDataArray::BeginUnflattenInParts(const uint8* buffer, uint32 numBytes,
                                                    std::unique_ptr<zorbel_message_imp::ArrayPartsRead>& retRead) {
  return BeginReadInParts(*this, buffer, numBytes, retRead);
}

inline status_t ByteBufferDataArray::BeginRead(const uint8* buffer, uint32 numBytes,
                                               zorbel_message_imp::ItemCursor& cursor, uint32* retRoom) {
  if (retRoom) *retRoom = 0;
  uint32 numItems = 0;
  if (!ReadWord32At(buffer, numBytes, cursor.offset, numItems)) {
    ZLOG(ZORBEL_LOG_DEBUG, kBufferCountFormat, Id(this), numBytes, kBadArgument.GetText());
    return kBadArgument;
  }
  cursor.numItems = numItems;
  if (numItems == 0) return kOK;
  const uint32 room = Min(numItems, (numBytes - 4) / kMinFlatRawItemSize);
  if (retRoom && mItems.IsEmpty() && mItems.GetNumAllocatedItemSlots() < room) {
    *retRoom = room;
    return kOK;
  }
  return mItems.EnsureSize(room);
}

inline status_t ByteBufferDataArray::ReadItems(const uint8* buffer, uint32 numBytes,
                                               zorbel_message_imp::ItemCursor& cursor, uint32 untilIndex,
                                               uint32 untilOffset) {
  const uint32 numItems = cursor.numItems;
  uint32 offset = cursor.offset;
  for (uint32 i = cursor.index; i < untilIndex && offset < untilOffset; i++) {
    uint32 itemSize = 0;
    if (!ReadWord32At(buffer, numBytes, offset, itemSize)) {
      ZLOG(ZORBEL_LOG_DEBUG, kBufferSizeWordFormat, Id(this), i, numItems, offset, numBytes, kBadArgument.GetText());
      return kBadArgument;
    }
    if (itemSize > numBytes - offset) {
      ZLOG(ZORBEL_LOG_DEBUG, kBufferTooLargeFormat, Id(this), i, numItems, offset, numBytes, itemSize);
      return kBadData;
    }
    // A byte buffer that only this array holds takes the new bytes in place.
    ByteBuffer* own = (i < mItems.GetNumItems()) ? OwnedPlainByteBuffer(mItems[i]) : nullptr;
    if (own != nullptr) {
      ZRETURN_ON_ERROR(own->SetBuffer(itemSize, buffer + offset));
    } else {
      const FlatCountableRef item(GetByteBufferFromPool(itemSize, buffer + offset));
      if (item() == nullptr) return kOutOfMemory;  // the pool or the buffer has reported it
      ZRETURN_ON_ERROR(PutItemAt(mItems, i, item));
    }
    offset += itemSize;
    cursor.index = i + 1;
    cursor.offset = offset;
  }
  return kOK;
}

inline void ByteBufferDataArray::EndRead(const zorbel_message_imp::ItemCursor& cursor) {
  (void)mItems.RemoveTailMulti(mItems.GetNumItems() - Min(cursor.index, mItems.GetNumItems()));
}

// ---- Nested Messages ------------------------------------------------------------------------
uint32 MessageDataArray::FlattenedSize() const {
  return zorbel_message_imp::ClampFlattenedSize(zorbel_message_imp::GetArrayDataFlatSize(*this));
}

void MessageDataArray::Flatten(uint8* buffer, uint32 maxItems) const {
  (void)WriteMessageItems(*this, buffer, maxItems);
}

status_t MessageDataArray::Unflatten(const uint8* buffer, uint32 numBytes) {
  uint32 numRead = 0;
  const status_t ret = ReadItems(buffer, numBytes, numRead);
  (void)mItems.RemoveTailMulti(mItems.GetNumItems() - numRead);
  return ret;
}

status_t MessageDataArray::ReadItemSize(const uint8* buffer, uint32 numBytes, uint32& offset,
                                        uint32& retItemSize) const {
  if (!ReadWord32At(buffer, numBytes, offset, retItemSize)) {
    ZLOG(ZORBEL_LOG_DEBUG, kMessageSizeWordFormat, Id(this), offset, numBytes, kBadArgument.GetText());
    return kBadArgument;
  }
  if (retItemSize > numBytes - offset) {
    ZLOG(ZORBEL_LOG_DEBUG, kMessageTooLargeFormat, Id(this), offset, numBytes, retItemSize);
    return kBadData;
  }
  return kOK;
}

status_t MessageDataArray::RefuseItem(uint32 offset, uint32 numBytes, uint32 itemSize, status_t ret) const {
  ZLOG(ZORBEL_LOG_DEBUG, kMessageNotReadFormat, Id(this), offset, numBytes, itemSize, ret.GetText());
  return ret;
}

status_t MessageDataArray::ReadItems(const uint8* buffer, uint32 numBytes, uint32& numRead) {
  uint32 offset = 0;
  for (uint32 i = 0; offset < numBytes; i++) {
    uint32 itemSize = 0;
    ZRETURN_ON_ERROR(ReadItemSize(buffer, numBytes, offset, itemSize));
    // A nested Message that only this array holds is read again in place; any other slot gets a
    // Message of its own from the pool.
    MessageRef item;
    const bool inPlace = (i < mItems.GetNumItems()) && IsOnlyHolder(mItems[i]);
    if (inPlace) {
      item = mItems[i];
    } else {
      item = GetMessageFromPool();
      if (item() == nullptr) return kOutOfMemory;  // the pool has reported it
    }
    const status_t ret = item()->Unflatten(buffer + offset, itemSize);
    if (ret.IsError()) return RefuseItem(offset, numBytes, itemSize, ret);
    if (!inPlace) ZRETURN_ON_ERROR(PutItemAt(mItems, i, item));
    numRead = i + 1;
    offset += itemSize;
  }
  return kOK;
}

// ---- Tags: never part of a byte form --------------------------------------------------------
void TagDataArray::Flatten(uint8*, uint32) const { ZORBEL_ASSERT(false, kTagFlattenText); }
status_t TagDataArray::Unflatten(const uint8*, uint32) { return kUnimplemented; }

}  // namespace zorbel
