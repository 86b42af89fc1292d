#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "message/FixedSizeFlatObjectArray.h"
#include "message/FlatCountableRefDataArray.h"
#include "message/Message.h"
#include "message/MessageDataArrayPools.h"
#include "message/PrimitiveTypeDataArray.h"
#include "message/StringDataArray.h"
#include "message/TagDataArray.h"
#include "util/AbstractObjectRecycler.h"
#include "util/ByteBuffer.h"

using namespace zorbel;

TEST(ProcessWideObjects, PoolsAreMadeAtLoadInTheirOrder) {
  // In the order in which the library makes them.
  const std::vector<const AbstractObjectRecycler*> kMadeInOrder = {
      &GetMessagePool(),
      &GetDataArrayPool<BoolDataArray>(),
      &GetDataArrayPool<ByteBufferDataArray>(),
      &GetDataArrayPool<DoubleDataArray>(),
      &GetDataArrayPool<FloatDataArray>(),
      &GetDataArrayPool<Int16DataArray>(),
      &GetDataArrayPool<Int32DataArray>(),
      &GetDataArrayPool<Int64DataArray>(),
      &GetDataArrayPool<Int8DataArray>(),
      &GetDataArrayPool<MessageDataArray>(),
      &GetDataArrayPool<PointDataArray>(),
      &GetDataArrayPool<PointerDataArray>(),
      &GetDataArrayPool<RectDataArray>(),
      &GetDataArrayPool<StringDataArray>(),
      &GetDataArrayPool<TagDataArray>(),
      &GetDefaultByteBufferPool(),
  };
  // Every pool puts itself at the front of the recycler list when it is made, so the list holds
  // them newest first; pools of other kinds may sit in between.
  std::vector<const AbstractObjectRecycler*> found;
  for (const AbstractObjectRecycler* r = AbstractObjectRecycler::GetFirstRecycler(); r;
       r = r->GetNextRecycler()) {
    for (const AbstractObjectRecycler* p : kMadeInOrder)
      if (p == r) found.insert(found.begin(), r);
  }
  EXPECT_EQ(found, kMadeInOrder);
}

TEST(ProcessWideObjects, UsableBeforeAnySetUpObject) {
  MessageRef m = GetMessageFromPool(FourCC("test"));
  ASSERT_NE(m(), nullptr);
  ASSERT_TRUE(m()->AddString("s", "a text longer than the inline room").IsOK());
  ASSERT_TRUE(m()->AddInt32("i", 1).IsOK());
  ASSERT_TRUE(m()->AddInt32("i", 2).IsOK());  // a second item moves the field into a pooled array
  m.Reset();

  const ConstMessageRef& empty = GetEmptyMessageRef();
  ASSERT_NE(empty(), nullptr);
  const uint32 count = empty()->GetRefCount();
  {
    ConstMessageRef copy = empty;
    EXPECT_EQ(empty()->GetRefCount(), count);  // the reference does not count
  }
  EXPECT_EQ(empty()->What(), 0u);
  EXPECT_FALSE(empty()->HasFields());
}

TEST(ProcessWideObjectsDeathTest, UnloadWithEverythingReleasedReportsNothing) {
  // A report would end in the assertion's crash instead of this clean exit.
  EXPECT_EXIT(
      {
        MessageRef m = GetMessageFromPool(1);
        (void)m()->AddMessage("m", GetMessageFromPool(2));
        ByteBufferRef b = GetByteBufferFromPool(10);
        m.Reset();
        b.Reset();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ProcessWideObjectsDeathTest, AMessageLeakedAtUnloadIsReported) {
  EXPECT_DEATH(
      {
        dup2(2, 1);
        new MessageRef(GetMessageFromPool(1));  // never released
        std::exit(0);
      },
      "~ObjectPool 0x[0-9a-f]+ \\(.*Message.*\\):  slab 0x[0-9a-f]+ is still in use when we destroy "
      "it!\n(.|\n)*ObjectPool destroyed while its objects were still in use");
}

TEST(ProcessWideObjectsDeathTest, PoolsGoInReverseOrder) {
  // The ByteBuffer pool, made after the Message pool, goes first and is the one to report.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        new MessageRef(GetMessageFromPool(1));
        new ByteBufferRef(GetByteBufferFromPool(4));
        std::exit(0);
      },
      "~ObjectPool 0x[0-9a-f]+ \\(.*ByteBuffer.*\\):  slab");
}
