// The per-class parts of the Message field arrays that the headers only declare: cloning from
// each class's pool, the byte-order conversions and the sizes of the variable-size forms.
#include <cstring>

#include "message/FixedSizeFlatObjectArray.h"
#include "message/FlatCountableRefDataArray.h"
#include "message/MessageDataArrayPools.h"
#include "message/PrimitiveTypeDataArray.h"
#include "message/StringDataArray.h"
#include "message/TagDataArray.h"

namespace zorbel {

using zorbel_message_imp::AbstractDataArrayRef;

namespace {

constexpr char kBoolToNetworkText[] = "BoolDataArray::ConvertToNetworkByteOrder should never be called";
constexpr char kBoolFromNetworkText[] = "BoolDataArray::ConvertFromNetworkByteOrder should never be called";
constexpr char kPointerToNetworkText[] = "PointerDataArray::ConvertToNetworkByteOrder should never be called";
constexpr char kPointerFromNetworkText[] = "PointerDataArray::ConvertFromNetworkByteOrder should never be called";
constexpr char kTagFlattenText[] = "Message::TagDataArray:Flatten()  This method should never be called!";

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the byte form is little-endian; a big-endian host needs swapping conversions");

// A copy from the class's own pool; when the copy cannot grow it stays a valid, empty array.
template <class ArrayType>
AbstractDataArrayRef CloneFromPool(const ArrayType& source) {
  ArrayType* clone = GetDataArrayPool<ArrayType>().ObtainObject();  // the pool reports failure
  if (clone) *clone = source;
  return AbstractDataArrayRef(clone);
}

}  // namespace

#define ZORBEL_CLONE_FROM_POOL(ArrayType) \
  AbstractDataArrayRef ArrayType::Clone() const { return CloneFromPool(*this); }

ZORBEL_CLONE_FROM_POOL(BoolDataArray)
ZORBEL_CLONE_FROM_POOL(Int8DataArray)
ZORBEL_CLONE_FROM_POOL(Int16DataArray)
ZORBEL_CLONE_FROM_POOL(Int32DataArray)
ZORBEL_CLONE_FROM_POOL(Int64DataArray)
ZORBEL_CLONE_FROM_POOL(FloatDataArray)
ZORBEL_CLONE_FROM_POOL(DoubleDataArray)
ZORBEL_CLONE_FROM_POOL(PointerDataArray)
ZORBEL_CLONE_FROM_POOL(PointDataArray)
ZORBEL_CLONE_FROM_POOL(RectDataArray)
ZORBEL_CLONE_FROM_POOL(StringDataArray)
ZORBEL_CLONE_FROM_POOL(ByteBufferDataArray)
ZORBEL_CLONE_FROM_POOL(MessageDataArray)
ZORBEL_CLONE_FROM_POOL(TagDataArray)

#undef ZORBEL_CLONE_FROM_POOL

// ---- Byte-order conversions: the host is little-endian like the byte form. -------------------
template <class T>
void PrimitiveTypeDataArray<T>::ConvertToNetworkByteOrder(void* dest, const void* source, uint32 count) const {
  if (count > 0) memcpy(dest, source, count * sizeof(T));
}

template <class T>
void PrimitiveTypeDataArray<T>::ConvertFromNetworkByteOrder(void* dest, const void* source, uint32 count) const {
  if (count > 0) memcpy(dest, source, count * sizeof(T));
}

void BoolDataArray::ConvertToNetworkByteOrder(void*, const void*, uint32) const {
  ZORBEL_ASSERT(false, kBoolToNetworkText);
}
void BoolDataArray::ConvertFromNetworkByteOrder(void*, const void*, uint32) const {
  ZORBEL_ASSERT(false, kBoolFromNetworkText);
}
void PointerDataArray::ConvertToNetworkByteOrder(void*, const void*, uint32) const {
  ZORBEL_ASSERT(false, kPointerToNetworkText);
}
void PointerDataArray::ConvertFromNetworkByteOrder(void*, const void*, uint32) const {
  ZORBEL_ASSERT(false, kPointerFromNetworkText);
}

// ---- Sizes of the variable-size byte forms. --------------------------------------------------
uint32 StringDataArray::FlattenedSize() const {
  uint32 size = 4;  // the item count
  for (uint32 i = 0; i < mItems.GetNumItems(); i++) size += 4 + mItems[i].Length() + 1;
  return size;
}

uint32 ByteBufferDataArray::FlattenedSize() const {
  uint32 size = 4 * (mItems.GetNumItems() + 1);  // the item count and one size word per item
  for (uint32 i = 0; i < mItems.GetNumItems(); i++) size += GetItemSize(i);
  return size;
}

uint32 MessageDataArray::FlattenedSize() const {
  uint32 size = 4 * mItems.GetNumItems();  // one size word per item
  for (uint32 i = 0; i < mItems.GetNumItems(); i++) size += GetItemSize(i);
  return size;
}

// ---- Writers and readers of the byte form: provided with the Message byte format. -------------
template <class T>
void PrimitiveTypeDataArray<T>::Flatten(uint8*, uint32) const {}
template <class T>
status_t PrimitiveTypeDataArray<T>::Unflatten(const uint8*, uint32) {
  return kUnimplemented;
}

template <class T, uint32 ItemFlatSize, uint32 ItemTypeCode>
void FixedSizeFlatObjectArray<T, ItemFlatSize, ItemTypeCode>::Flatten(uint8*, uint32) const {}
template <class T, uint32 ItemFlatSize, uint32 ItemTypeCode>
status_t FixedSizeFlatObjectArray<T, ItemFlatSize, ItemTypeCode>::Unflatten(const uint8*, uint32) {
  return kUnimplemented;
}

void StringDataArray::Flatten(uint8*, uint32) const {}
status_t StringDataArray::Unflatten(const uint8*, uint32) { return kUnimplemented; }
void ByteBufferDataArray::Flatten(uint8*, uint32) const {}
status_t ByteBufferDataArray::Unflatten(const uint8*, uint32) { return kUnimplemented; }
void MessageDataArray::Flatten(uint8*, uint32) const {}
status_t MessageDataArray::Unflatten(const uint8*, uint32) { return kUnimplemented; }

// Tag arrays are never flattenable, so the writer never reaches them.
void TagDataArray::Flatten(uint8*, uint32) const { ZORBEL_ASSERT(false, kTagFlattenText); }
status_t TagDataArray::Unflatten(const uint8*, uint32) { return kUnimplemented; }

template class PrimitiveTypeDataArray<bool>;
template class PrimitiveTypeDataArray<int8>;
template class PrimitiveTypeDataArray<int16>;
template class PrimitiveTypeDataArray<int32>;
template class PrimitiveTypeDataArray<int64>;
template class PrimitiveTypeDataArray<float>;
template class PrimitiveTypeDataArray<double>;
template class PrimitiveTypeDataArray<void*>;
template class FixedSizeFlatObjectArray<Point, 8, kPointTypeCode>;
template class FixedSizeFlatObjectArray<Rect, 16, kRectTypeCode>;

}  // namespace zorbel
