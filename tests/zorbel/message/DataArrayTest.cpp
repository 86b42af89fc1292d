// The Message field arrays: the factory, item operations, refusals, cloning and pooling.
#include <gtest/gtest.h>

#include <ostream>

#include "message/FixedSizeFlatObjectArray.h"
#include "message/FlatCountableRefDataArray.h"
#include "message/MessageDataArrayPools.h"
#include "message/PrimitiveTypeDataArray.h"
#include "message/StringDataArray.h"
#include "message/TagDataArray.h"

namespace zorbel {

// Statuses print as their texts in failure reports.
static void PrintTo(const status_t& status, std::ostream* os) { *os << status.GetText(); }

namespace {

using zorbel_message_imp::AbstractDataArray;
using zorbel_message_imp::AbstractDataArrayRef;
using zorbel_message_imp::MessageField;

// Counts the objects handed out: every node of every slab, less those waiting as spares. Two slabs
// of 10 nodes with 13 spares would give 7. Callers compare two readings, so objects that were
// already out before the test cancel out.
template <class T>
uint32 InUse(const ObjectPool<T>& pool) {
  return pool.GetNumSlabs() * ObjectPool<T>::kNodesPerSlab - pool.GetNumSpareObjects();
}

// The field is a temporary that dies with this statement; the returned reference is what keeps the
// array alive.
AbstractDataArrayRef Make(uint32 typeCode) { return MessageField().CreateDataArray(typeCode); }

// Copies the items out in index order, through the same lookup callers use. T has to be the
// array's real item type, because the cast from the untyped pointer is unchecked.
template <class T>
std::vector<T> Items(const AbstractDataArray& a) {
  std::vector<T> v;
  for (uint32 i = 0; i < a.GetNumItems(); i++) {
    const void* item = nullptr;
    EXPECT_EQ(a.FindDataItem(i, item), kOK);
    v.push_back(*static_cast<const T*>(item));
  }
  return v;
}

TEST(DataArrayTest, FactoryAndFixedAnswersByTypeCode) {
  struct Case {
    uint32 code;
    // This is the size of the item in memory, not of its byte form: a 'CSTR' item is passed as
    // sizeof(String), though a default one reports an item size of 1.
    uint32 itemBytes;      // the numBytes the item operations take
    uint32 defaultItemSize;  // GetItemSize of a default item
    bool fixedSize;
    bool flattenable;
  } cases[] = {
      {FourCC("BOOL"), 1, 1, true, true},   {FourCC("BYTE"), 1, 1, true, true},
      {FourCC("SHRT"), 2, 2, true, true},   {FourCC("LONG"), 4, 4, true, true},
      {FourCC("LLNG"), 8, 8, true, true},   {FourCC("FLOT"), 4, 4, true, true},
      {FourCC("DBLE"), 8, 8, true, true},   {FourCC("PNTR"), sizeof(void*), 8, true, false},
      {FourCC("BPNT"), 8, 8, true, true},   {FourCC("RECT"), 16, 16, true, true},
      {FourCC("CSTR"), sizeof(String), 1, false, true},
      {FourCC("MSGG"), sizeof(MessageRef), 0, false, true},
      {FourCC("MTAG"), sizeof(RefCountableRef), 8, true, false},
      {FourCC("RAWT"), sizeof(FlatCountableRef), 0, false, true},
      {FourCC("abcd"), sizeof(FlatCountableRef), 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    const uint32 code = c.code;
    AbstractDataArrayRef a = Make(code);
    ASSERT_NE(a(), nullptr);
    EXPECT_EQ(a()->TypeCode(), code);
    EXPECT_EQ(a()->ElementsAreFixedSize(), c.fixedSize);
    EXPECT_EQ(a()->IsFlattenable(), c.flattenable);
    // Even an array of fixed-size elements has no fixed size itself, since its item count varies.
    EXPECT_FALSE(a()->IsFixedSize());

    // A wrong size is refused and adds nothing; the right size with no item adds the default.
    EXPECT_EQ(a()->AddDataItem(nullptr, c.itemBytes + 1), kBadArgument);
    // For the one-byte types this passes a size of 0, so zero is refused like any other mismatch.
    EXPECT_EQ(a()->PrependDataItem(nullptr, c.itemBytes - 1), kBadArgument);
    EXPECT_EQ(a()->GetNumItems(), 0u);
    ASSERT_EQ(a()->AddDataItem(nullptr, c.itemBytes), kOK);
    EXPECT_EQ(a()->GetItemSize(0), c.defaultItemSize);
    // Index 0 exists here, so only the wrong size can be the reason for the refusal.
    EXPECT_EQ(a()->ReplaceDataItem(0, nullptr, c.itemBytes + 1), kBadArgument);
    EXPECT_EQ(a()->GetItemAtAsRefCountableRef(0)(), nullptr);  // default items refer to nothing

    const void* item = nullptr;
    // Index 1 equals the count, the first index out of range. A lookup there answers kDataNotFound
    // and leaves the pointer null, while a removal answers kBadArgument.
    EXPECT_EQ(a()->FindDataItem(1, item), kDataNotFound);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(a()->RemoveDataItem(1), kBadArgument);
    EXPECT_EQ(a()->RemoveDataItem(0), kOK);
    EXPECT_EQ(a()->GetNumItems(), 0u);
  }
  // The temporary array lives until the end of the full statement, so the cast pointer may be
  // tested here but not kept. The second check shows that a code with no array type of its own
  // gets a byte buffer array.
  EXPECT_NE(dynamic_cast<TagDataArray*>(Make(FourCC("MTAG"))()), nullptr);
  EXPECT_NE(dynamic_cast<ByteBufferDataArray*>(Make(FourCC("abcd"))()), nullptr);
}

TEST(DataArrayTest, DefaultItems) {
  AbstractDataArrayRef rects = Make(FourCC("RECT"));
  AbstractDataArrayRef points = Make(FourCC("BPNT"));
  AbstractDataArrayRef strings = Make(FourCC("CSTR"));
  AbstractDataArrayRef ints = Make(FourCC("LONG"));
  ASSERT_EQ(rects()->AddDataItem(nullptr, sizeof(Rect)), kOK);
  ASSERT_EQ(points()->AddDataItem(nullptr, sizeof(Point)), kOK);
  ASSERT_EQ(strings()->AddDataItem(nullptr, sizeof(String)), kOK);
  ASSERT_EQ(ints()->AddDataItem(nullptr, 4), kOK);
  // A default Rect is not all zeros: its last two values are -1. Adding with no item therefore has
  // to use the type's default value, not cleared memory.
  EXPECT_EQ(Items<Rect>(*rects())[0], Rect(0, 0, -1, -1));
  EXPECT_EQ(Items<Point>(*points())[0], Point(0, 0));
  EXPECT_EQ(Items<String>(*strings())[0], String());
  EXPECT_EQ(Items<int32>(*ints())[0], 0);
}

TEST(DataArrayTest, AppendPrependRemoveKeepOrder) {
  AbstractDataArrayRef a = Make(FourCC("LONG"));
  const int32 x = 1, y = 2, z = 3, w = 4;
  ASSERT_EQ(a()->PrependDataItem(&x, 4), kOK);  // into an empty array: as an append
  ASSERT_EQ(a()->PrependDataItem(&y, 4), kOK);
  ASSERT_EQ(a()->PrependDataItem(&z, 4), kOK);
  EXPECT_EQ(Items<int32>(*a()), (std::vector<int32>{3, 2, 1}));
  ASSERT_EQ(a()->AddDataItem(&w, 4), kOK);  // the fourth item moves to heap storage
  EXPECT_EQ(Items<int32>(*a()), (std::vector<int32>{3, 2, 1, 4}));
  // Index 1 holds the 2, so 3, 2, 1, 4 closes up to 3, 1, 4.
  ASSERT_EQ(a()->RemoveDataItem(1), kOK);
  EXPECT_EQ(Items<int32>(*a()), (std::vector<int32>{3, 1, 4}));
  EXPECT_EQ(a()->ReplaceDataItem(3, &x, 4), kBadArgument);  // index equal to the count
  ASSERT_EQ(a()->ReplaceDataItem(2, &y, 4), kOK);
  EXPECT_EQ(Items<int32>(*a()), (std::vector<int32>{3, 1, 2}));

  // The item appended may be one of the array's own.
  const void* own = nullptr;
  ASSERT_EQ(a()->FindDataItem(0, own), kOK);
  // The pointer leads into the array's own storage, so the value must survive any growth of that
  // storage during the add. The pointer is not used again afterwards.
  ASSERT_EQ(a()->AddDataItem(own, 4), kOK);
  EXPECT_EQ(Items<int32>(*a()), (std::vector<int32>{3, 1, 2, 3}));

  const Int32DataArray* typed = static_cast<const Int32DataArray*>(a());
  const uint32 slots = typed->GetItems().GetNumAllocatedItemSlots();
  // Clear(false) drops the items but keeps the slots for reuse; Clear(true) gives the slots up as
  // well.
  a()->Clear(false);
  EXPECT_EQ(typed->GetItems().GetNumAllocatedItemSlots(), slots);
  a()->Clear(true);
  EXPECT_EQ(a()->GetNumItems(), 0u);
  EXPECT_EQ(typed->GetItems().GetNumAllocatedItemSlots(), 0u);
}

TEST(DataArrayTest, NormalizeUnwrapsTheStorage) {
  struct Case {
    // Prepending can leave the items wrapped around the end of the storage; the pairs vary how
    // many items lie on each side. For {1, 2} the expected order is "p1", "p0", "appended item
    // number 0".
    uint32 appended, prepended;
  } cases[] = {{1, 1}, {1, 2}, {2, 5}, {3, 4}, {5, 1}, {0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.appended << "+" << c.prepended);
    AbstractDataArrayRef a = Make(FourCC("CSTR"));
    std::vector<String> expected;
    for (uint32 i = 0; i < c.appended; i++) {
      String s = String("appended item number ").WithAppended(String(std::to_string(i).c_str()));
      ASSERT_EQ(a()->AddDataItem(&s, sizeof(s)), kOK);
      expected.push_back(s);
    }
    for (uint32 i = 0; i < c.prepended; i++) {
      String s = String("p").WithAppended(String(std::to_string(i).c_str()));
      ASSERT_EQ(a()->PrependDataItem(&s, sizeof(s)), kOK);
      // The model list inserts at the front too, so the last string prepended comes first.
      expected.insert(expected.begin(), s);
    }
    a()->Normalize();
    EXPECT_EQ(Items<String>(*a()), expected);
    for (uint32 i = 1; i < a()->GetNumItems(); i++) {
      const void* prev = nullptr;
      const void* cur = nullptr;
      a()->FindDataItem(i - 1, prev);
      a()->FindDataItem(i, cur);
      // Each item must sit directly after its predecessor in memory. Correct order alone would not
      // show this, because lookup by index gives the right order for wrapped storage too.
      EXPECT_EQ(static_cast<const String*>(cur), static_cast<const String*>(prev) + 1);
    }
  }
}

TEST(DataArrayTest, ReferenceItemsHoldCounts) {
  ByteBufferRef first = GetByteBufferFromPool(3);
  ByteBufferRef second = GetByteBufferFromPool(5);
  AbstractDataArrayRef tags = Make(FourCC("MTAG"));
  // With true the reference counts itself on the object, which is why firstRef is one of the three
  // counts below.
  const RefCountableRef firstRef(first(), true);
  const RefCountableRef secondRef(second(), true);
  ASSERT_EQ(tags()->AddDataItem(&firstRef, sizeof(firstRef)), kOK);
  EXPECT_EQ(first()->GetRefCount(), 3u);  // ours, firstRef and the item
  // Replacing releases the old object and holds the new one: first drops from 3 to 2, second rises
  // from 2 to 3.
  ASSERT_EQ(tags()->ReplaceDataItem(0, &secondRef, sizeof(secondRef)), kOK);
  EXPECT_EQ(first()->GetRefCount(), 2u);
  EXPECT_EQ(second()->GetRefCount(), 3u);
  EXPECT_EQ(tags()->GetItemAtAsRefCountableRef(0)(), second());

  // A clone refers to the same objects.
  AbstractDataArrayRef clone = tags()->Clone();
  ASSERT_NE(clone(), nullptr);
  EXPECT_NE(clone(), tags());
  EXPECT_EQ(second()->GetRefCount(), 4u);
  clone.Reset();
  tags()->Clear(false);
  // The clone's release and the clear took the count from 4 to 3 to 2, leaving ours and secondRef.
  EXPECT_EQ(second()->GetRefCount(), 2u);

  AbstractDataArrayRef raw = Make(FourCC("abcd"));
  const FlatCountableRef flat(first(), true);
  ASSERT_EQ(raw()->AddDataItem(&flat, sizeof(flat)), kOK);
  EXPECT_EQ(raw()->GetItemSize(0), 3u);
  AbstractDataArrayRef rawClone = raw()->Clone();
  // The code must be copied with the items, since an array of this class reports 'RAWT' until told
  // otherwise.
  EXPECT_EQ(rawClone()->TypeCode(), FourCC("abcd"));
  EXPECT_EQ(rawClone()->GetItemAtAsRefCountableRef(0)(), first());

  // An empty array still clones to its own concrete type, and the clone outlives the temporary it
  // was made from.
  AbstractDataArrayRef empty = Make(FourCC("DBLE"))()->Clone();
  ASSERT_NE(dynamic_cast<DoubleDataArray*>(empty()), nullptr);
  EXPECT_EQ(empty()->GetNumItems(), 0u);

  AbstractDataArrayRef bytes = Make(FourCC("BYTE"));
  const int8 b = 1;
  ASSERT_EQ(bytes()->AddDataItem(&b, 1), kOK);
  // A plain number refers to no object, so the answer is null even though the item exists.
  EXPECT_EQ(bytes()->GetItemAtAsRefCountableRef(0)(), nullptr);
}

// An array back in its pool is empty, holds no heap storage and forgets its type code.
TEST(DataArrayTest, ArraysGoBackToTheirPoolsReset) {
  ObjectPool<ByteBufferDataArray>& pool = GetDataArrayPool<ByteBufferDataArray>();
  const uint32 inUse = InUse(pool);
  ByteBufferRef buffer = GetByteBufferFromPool(8);
  // Kept only to compare addresses once the array has gone back to its pool.
  const ByteBufferDataArray* first;
  {
    AbstractDataArrayRef a = Make(FourCC("abcd"));
    first = static_cast<const ByteBufferDataArray*>(a());
    const FlatCountableRef item(buffer(), true);
    for (int i = 0; i < 10; i++) ASSERT_EQ(a()->AddDataItem(&item, sizeof(item)), kOK);
    EXPECT_EQ(buffer()->GetRefCount(), 12u);  // ours, item and the ten items
    EXPECT_EQ(InUse(pool), inUse + 1);
  }
  EXPECT_EQ(InUse(pool), inUse);
  EXPECT_EQ(buffer()->GetRefCount(), 1u);  // the items were released
  ByteBufferDataArray* again = pool.ObtainObject();
  // The pool must hand out the node released last; otherwise the checks below would look at an
  // object this test never filled.
  ASSERT_EQ(again, first);
  EXPECT_EQ(again->GetNumItems(), 0u);
  EXPECT_EQ(again->GetItems().GetNumAllocatedItemSlots(), 0u);
  EXPECT_EQ(again->TypeCode(), FourCC("RAWT"));
  // The object was obtained as a bare pointer with no reference to return it, so it goes back by
  // hand.
  pool.ReleaseObject(again);
}

}  // namespace
}  // namespace zorbel
