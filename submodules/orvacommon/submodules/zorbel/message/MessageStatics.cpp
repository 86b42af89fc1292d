// The process-wide objects of Messages, made at load in this order (and destroyed in reverse):
// the empty-Message reference, the Message pool, then the pools of the field arrays.
#include "message/FixedSizeFlatObjectArray.h"
#include "message/FlatCountableRefDataArray.h"
#include "message/Message.h"
#include "message/MessageDataArrayPools.h"
#include "message/PrimitiveTypeDataArray.h"
#include "message/StringDataArray.h"
#include "message/TagDataArray.h"

namespace zorbel {

namespace {

// Calling the function here runs its local static's constructor before the pools below are made,
// so that reference is also destroyed after them.
[[maybe_unused]] const ConstMessageRef& gEmptyMessageRefAtLoad = GetEmptyMessageRef();

// Defined ahead of the array pools, it outlives them, including the pool of MessageDataArray,
// whose items are references to Messages.
ObjectPool<Message> gMessagePool;

// The names must be g, the array type, then Pool: the macro below pastes them together in that
// form.
ObjectPool<BoolDataArray> gBoolDataArrayPool;
ObjectPool<ByteBufferDataArray> gByteBufferDataArrayPool;
ObjectPool<DoubleDataArray> gDoubleDataArrayPool;
ObjectPool<FloatDataArray> gFloatDataArrayPool;
ObjectPool<Int16DataArray> gInt16DataArrayPool;
ObjectPool<Int32DataArray> gInt32DataArrayPool;
ObjectPool<Int64DataArray> gInt64DataArrayPool;
ObjectPool<Int8DataArray> gInt8DataArrayPool;
ObjectPool<MessageDataArray> gMessageDataArrayPool;
ObjectPool<PointDataArray> gPointDataArrayPool;
ObjectPool<PointerDataArray> gPointerDataArrayPool;
ObjectPool<RectDataArray> gRectDataArrayPool;
ObjectPool<StringDataArray> gStringDataArrayPool;
ObjectPool<TagDataArray> gTagDataArrayPool;

}  // namespace

// The static is made on the first call, so load-time code in another file can call this before the
// objects above exist.
const ConstMessageRef& GetEmptyMessageRef() {
  // Does not count: the default Message is never recycled.
  static const ConstMessageRef sEmptyMessageRef(&GetDefaultObject<Message>(), false);
  return sEmptyMessageRef;
}

// Nothing here makes the pool on demand, unlike the reference above: it exists once this file's
// load-time objects are made.
ObjectPool<Message>& GetMessagePool() { return gMessagePool; }

// For BoolDataArray this defines GetDataArrayPool<BoolDataArray>() returning gBoolDataArrayPool.
#define ZORBEL_DATA_ARRAY_POOL(ArrayType)                              \
  template <>                                                          \
  ObjectPool<ArrayType>& GetDataArrayPool<ArrayType>() {               \
    return g##ArrayType##Pool;                                         \
  }

// A new array type needs both a pool above and a line here.
ZORBEL_DATA_ARRAY_POOL(BoolDataArray)
ZORBEL_DATA_ARRAY_POOL(ByteBufferDataArray)
ZORBEL_DATA_ARRAY_POOL(DoubleDataArray)
ZORBEL_DATA_ARRAY_POOL(FloatDataArray)
ZORBEL_DATA_ARRAY_POOL(Int16DataArray)
ZORBEL_DATA_ARRAY_POOL(Int32DataArray)
ZORBEL_DATA_ARRAY_POOL(Int64DataArray)
ZORBEL_DATA_ARRAY_POOL(Int8DataArray)
ZORBEL_DATA_ARRAY_POOL(MessageDataArray)
ZORBEL_DATA_ARRAY_POOL(PointDataArray)
ZORBEL_DATA_ARRAY_POOL(PointerDataArray)
ZORBEL_DATA_ARRAY_POOL(RectDataArray)
ZORBEL_DATA_ARRAY_POOL(StringDataArray)
ZORBEL_DATA_ARRAY_POOL(TagDataArray)

#undef ZORBEL_DATA_ARRAY_POOL

}  // namespace zorbel
