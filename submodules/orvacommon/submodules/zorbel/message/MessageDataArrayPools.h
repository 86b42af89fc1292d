// The process-wide pools of the Message field arrays, one per array class. An array obtained from
// its pool goes back to it, reset to an empty array holding no heap storage, when its last
// reference goes.
#ifndef ZORBEL_MESSAGE_MESSAGEDATAARRAYPOOLS_H
#define ZORBEL_MESSAGE_MESSAGEDATAARRAYPOOLS_H

#include "util/ObjectPool.h"

namespace zorbel {

class BoolDataArray;
class Int8DataArray;
class Int16DataArray;
class Int32DataArray;
class Int64DataArray;
class FloatDataArray;
class DoubleDataArray;
class PointerDataArray;
class PointDataArray;
class RectDataArray;
class StringDataArray;
class ByteBufferDataArray;
class MessageDataArray;
class TagDataArray;

/** The pool of one array class (defined for the 14 classes above only). */
template <class ArrayType>
ObjectPool<ArrayType>& GetDataArrayPool();

template <> ObjectPool<BoolDataArray>& GetDataArrayPool<BoolDataArray>();
template <> ObjectPool<Int8DataArray>& GetDataArrayPool<Int8DataArray>();
template <> ObjectPool<Int16DataArray>& GetDataArrayPool<Int16DataArray>();
template <> ObjectPool<Int32DataArray>& GetDataArrayPool<Int32DataArray>();
template <> ObjectPool<Int64DataArray>& GetDataArrayPool<Int64DataArray>();
template <> ObjectPool<FloatDataArray>& GetDataArrayPool<FloatDataArray>();
template <> ObjectPool<DoubleDataArray>& GetDataArrayPool<DoubleDataArray>();
template <> ObjectPool<PointerDataArray>& GetDataArrayPool<PointerDataArray>();
template <> ObjectPool<PointDataArray>& GetDataArrayPool<PointDataArray>();
template <> ObjectPool<RectDataArray>& GetDataArrayPool<RectDataArray>();
template <> ObjectPool<StringDataArray>& GetDataArrayPool<StringDataArray>();
template <> ObjectPool<ByteBufferDataArray>& GetDataArrayPool<ByteBufferDataArray>();
template <> ObjectPool<MessageDataArray>& GetDataArrayPool<MessageDataArray>();
template <> ObjectPool<TagDataArray>& GetDataArrayPool<TagDataArray>();

}  // namespace zorbel

#endif
