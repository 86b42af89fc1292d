// The library's process-wide objects, and the one place that fixes the order in which they are
// made at load (and so, reversed by the runtime, destroyed at unload):
//    0    the registry of the threads' spare caches (ThreadSpareCache) and its pthread key: made
//         before every pool and the small block store, destroyed after them, and its destruction
//         deletes the key, so that a thread that outlives the module does not call into it;
//    1-4  the logging state (sinks, callback table, log mutex): made first and destroyed last, so
//         that a pool destructor that reports leaked objects at unload can still log; its
//         teardown releases the log callbacks and closes the log file;
//    5    the run-time clock's state and its mutex;
//    6    the network utilities' tables: the recorded local address and the host-name resolvers;
//    7    the non-counting reference to the empty Message;
//    8    the Message pool;
//    9    the field-array pools: Bool, ByteBuffer, Double, Float, Int16, Int32, Int64, Int8,
//         Message, Point, Pointer, Rect, String, Tag;
//   10    the ByteBuffer pool;
//   11    the empty ByteBuffer and its non-counting reference;
//   12    the release worker (ReleaseWorker), whose end waits until the objects it was handed are
//         back in their pools, and so comes before theirs.
//
// Each object lives inside its accessor and is made on first use, so that a static initialiser in
// another file that needs one finds it built whatever the order of files; MakeAtLoad below then
// uses them in the order of the list while the library loads, ahead of every other static
// initialiser of the module (so the objects of the libraries above are made after, and destroyed
// before, these). Each one's destructor is registered as it is made, so unloading destroys them in
// the reverse order, and loading the module again builds them afresh. Every object must be back in
// its pool before unload: a pool destroyed with objects still in use reports them and stops the
// process.
#include "message/FixedSizeFlatObjectArray.h"
#include "message/FlatCountableRefDataArray.h"
#include "message/Message.h"
#include "message/MessageDataArrayPools.h"
#include "message/PrimitiveTypeDataArray.h"
#include "message/StringDataArray.h"
#include "message/TagDataArray.h"
#include "net/NetworkUtilityTables.h"
#include "syslog/SysLog.h"
#include "system/ThreadSpareCache.h"
#include "system/TimeUtilityFunctions.h"
#include "util/ByteBuffer.h"
#include "util/ReleaseWorker.h"

namespace zorbel {

const ConstMessageRef& GetEmptyMessageRef() {
  // Does not count: the default Message is never recycled.
  static const ConstMessageRef sEmptyMessageRef(&GetDefaultObject<Message>(), false);
  return sEmptyMessageRef;
}

ObjectPool<Message>& GetMessagePool() {
  static ObjectPool<Message> sPool;
  return sPool;
}

#define ZORBEL_DATA_ARRAY_POOL(ArrayType)                \
  template <>                                            \
  ObjectPool<ArrayType>& GetDataArrayPool<ArrayType>() { \
    static ObjectPool<ArrayType> sPool;                  \
    return sPool;                                        \
  }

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

ObjectPool<ByteBuffer>& GetDefaultByteBufferPool() {
  static ObjectPool<ByteBuffer> sPool;
  return sPool;
}

const ConstByteBufferRef& GetEmptyByteBufferRef() {
  // The same empty buffer the pool resets returned buffers from.
  static const ConstByteBufferRef sEmptyBufferRef(&GetDefaultObject<ByteBuffer>(), false);
  return sEmptyBufferRef;
}

namespace {

struct MakeAtLoad {
  MakeAtLoad() {
    ThreadSpareCache::MakeRegistry();  // 0
    (void)GetMaxLogLevel();    // 1-4
    (void)GetRunTimeMicros();  // 5
    MakeNetworkUtilityTables();  // 6
    (void)GetEmptyMessageRef();
    (void)GetMessagePool();
    (void)GetDataArrayPool<BoolDataArray>();
    (void)GetDataArrayPool<ByteBufferDataArray>();
    (void)GetDataArrayPool<DoubleDataArray>();
    (void)GetDataArrayPool<FloatDataArray>();
    (void)GetDataArrayPool<Int16DataArray>();
    (void)GetDataArrayPool<Int32DataArray>();
    (void)GetDataArrayPool<Int64DataArray>();
    (void)GetDataArrayPool<Int8DataArray>();
    (void)GetDataArrayPool<MessageDataArray>();
    (void)GetDataArrayPool<PointDataArray>();
    (void)GetDataArrayPool<PointerDataArray>();
    (void)GetDataArrayPool<RectDataArray>();
    (void)GetDataArrayPool<StringDataArray>();
    (void)GetDataArrayPool<TagDataArray>();
    (void)GetDefaultByteBufferPool();
    (void)GetEmptyByteBufferRef();
    ReleaseWorker::MakeState();  // 12
  }
};

// The highest priority a program may give: runs before the module's unprioritised initialisers.
const MakeAtLoad gMakeAtLoad __attribute__((init_priority(101)));

}  // namespace

}  // namespace zorbel
