// The per-class parts of the Message field arrays that the headers only declare: cloning from
// each class's pool, the byte-order conversions and the sizes of the variable-size forms.
#include <cstring>

#include "message/FixedSizeFlatObjectArray.h"
#include "message/FlatCountableRefDataArray.h"
#include "message/MessageDataArrayPools.h"
#include "message/PrimitiveTypeDataArray.h"
#include "message/StringDataArray.h"
#include "message/TagDataArray.h"
#include "support/SmallCopy.h"

namespace zorbel {

using zorbel_message_imp::AbstractDataArrayRef;

namespace {

constexpr char kBoolToNetworkText[] = "BoolDataArray::ConvertToNetworkByteOrder should never be called";
constexpr char kBoolFromNetworkText[] = "BoolDataArray::ConvertFromNetworkByteOrder should never be called";
constexpr char kPointerToNetworkText[] = "PointerDataArray::ConvertToNetworkByteOrder should never be called";
constexpr char kPointerFromNetworkText[] = "PointerDataArray::ConvertFromNetworkByteOrder should never be called";

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the byte form is little-endian; a big-endian host needs swapping conversions");

// A copy from the class's own pool; when the copy cannot grow it stays a valid, empty array.
template <class ArrayType>
AbstractDataArrayRef CloneFromPool(const ArrayType& source) {
  ArrayType* clone = GetDataArrayPool<ArrayType>().ObtainObject();  // the pool reports failure
  if (clone) *clone = source;
  return AbstractDataArrayRef(clone, kFirstReference);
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
  if (count > 0) CopySmall(dest, source, uint32(count * sizeof(T)));  // a read array is mostly a few items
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

// The byte forms of the arrays (sizes, writers, readers) are in DataArrayFlatten.cpp.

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
