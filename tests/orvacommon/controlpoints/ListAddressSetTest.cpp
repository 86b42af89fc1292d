// The list address set: byte form, reading, checksum, iteration and copying.
#include <gtest/gtest.h>

#include "SetTestSupport.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"

using namespace orvacommon;
using settest::Bytes;
using zorbel::uint32;

namespace {

// The constants differ in their tokens and are shared by the tests below, which compare walks
// against them by value.
const ControlPointAddress kA(CPK_Input, CPK_Level, 1);
const ControlPointAddress kB(CPK_Output, CPK_Mute, 0xFFFF);  // a negative token in the hash
const ControlPointAddress kC(CPK_Input, 4, CPK_Level);

TEST(ListAddressSetTest, EmptyList) {
  ListAddressSet set;
  EXPECT_EQ(set.GetSize(), 0u);
  // The byte form starts with a 32-bit count, and an empty list is nothing but that count.
  EXPECT_EQ(settest::FlattenToBytes(set), (Bytes{0, 0, 0, 0}));
  // With no addresses to add, the checksum is its bare start value. The next test adds address
  // hashes to the same number.
  EXPECT_EQ(set.CalculateChecksum(), 0x63736931u);
  // An empty list answers with default addresses for both ends, so a caller has to look at the
  // size to know whether they mean anything.
  EXPECT_EQ(set.GetFirstAddress(), ControlPointAddress());
  EXPECT_EQ(set.GetLastAddress(), ControlPointAddress());
  EXPECT_TRUE(settest::Walk(set).empty());
  zorbel::Message archive;
  ASSERT_EQ(set.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.What(), zorbel::FourCC("csi1"));
  // The archive field holds the same bytes as the flattened form.
  EXPECT_EQ(settest::FieldBytes(archive, "cpas"), (Bytes{0, 0, 0, 0}));
}

TEST(ListAddressSetTest, ArrayWithDuplicateKeepsOrder) {
  const ControlPointAddress array[] = {kA, kB, kA};
  ListAddressSet set(array, 3);
  const Bytes bytes = settest::FlattenToBytes(set);
  // 4 bytes of count and 3 * 16 bytes of addresses.
  ASSERT_EQ(bytes.size(), 52u);
  EXPECT_EQ(bytes, settest::ListForm({kA, kB, kA}));
  // The count is little-endian, so its low byte comes first.
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(set.GetFirstAddress(), kA);
  EXPECT_EQ(set.GetLastAddress(), kA);
  // Each occurrence is added, so the duplicate counts kA's hash twice. A sum is also why the order
  // of the list has no effect.
  EXPECT_EQ(set.CalculateChecksum(), 0x63736931u + 2 * kA.HashCode() + kB.HashCode());
  // Order does not enter the checksum.
  EXPECT_EQ(ListAddressSet(kB, kA).CalculateChecksum() + kA.HashCode(), set.CalculateChecksum());
  EXPECT_EQ(settest::Walk(ListAddressSet(kA, kB, kC, kA)), (std::vector<ControlPointAddress>{kA, kB, kC, kA}));
  // A null array gives an empty list, whatever count comes with it.
  EXPECT_EQ(ListAddressSet(nullptr, 5).GetSize(), 0u);
}

TEST(ListAddressSetTest, ReadingCases) {
  BlockAddressSet block;
  block.SetCorners(kA, kC);
  // Block and single sets are written in the layout a list reads. The block comes back as a list
  // of its two corners, not of the addresses between them.
  const Bytes blockForm = settest::FlattenToBytes(block);
  const Bytes singleForm = settest::FlattenToBytes(SingleAddressSet(kB));
  Bytes overpromising = settest::ListForm({kA}, 2);  // count 2, 16 bytes after it
  overpromising.resize(4 + 20, 0);                     // 20 bytes after the count: still short
  // One complete address followed by a stray byte: the reader stops after the number of addresses
  // the count names.
  Bytes trailing = settest::ListForm({kB});
  trailing.push_back(0x55);
  // One byte short of a count; like zero bytes, this reads as an empty list and not as an error.
  const Bytes three = {3, 0, 0};
  struct Case {
    const char* name;
    const Bytes* bytes;  // null: zero bytes
    zorbel::status_t status;
    std::vector<ControlPointAddress> expected;
  } cases[] = {
      {"zero bytes", nullptr, zorbel::kOK, {}},
      {"three bytes", &three, zorbel::kOK, {}},
      {"count beyond the bytes", &overpromising, zorbel::kBadData, {}},
      {"block form", &blockForm, zorbel::kOK, {kA, kC}},
      {"single form", &singleForm, zorbel::kOK, {kB}},
      {"trailing byte ignored", &trailing, zorbel::kOK, {kB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListAddressSet set(kC, kC);  // held addresses go, whatever the outcome
    const zorbel::uint8* data = c.bytes ? c.bytes->data() : nullptr;
    // The null row passes a null pointer together with size 0.
    EXPECT_EQ(set.Unflatten(data, c.bytes ? uint32(c.bytes->size()) : 0), c.status);
    // The refused row expects an empty walk as well, so neither the old kC entries nor a partly
    // read list may remain.
    EXPECT_EQ(settest::Walk(set), c.expected);
  }
}

TEST(ListAddressSetTest, IteratorSeesAppendedAddresses) {
  ListAddressSet set(kA, kB);
  ControlPointAddressSetIteratorRef it;
  ASSERT_EQ(set.GetIterator(it), zorbel::kOK);
  ASSERT_NE(it()->GetNext(), nullptr);
  // Taken after one step, so the clone's next address is the one at index 1.
  ControlPointAddressSetIteratorRef clone = it()->Clone();
  ASSERT_NE(it()->GetNext(), nullptr);
  EXPECT_EQ(it()->GetNext(), nullptr);
  // The list is extended after the iterator has already reported its end.
  ASSERT_EQ(set.GetAddressList().AddTail(kC), zorbel::kOK);
  // The iterator looks at the list as it is now and does not remember having ended: the same
  // object goes on with the new address.
  const ControlPointAddress* appended = it()->GetNext();
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(*appended, kC);
  EXPECT_EQ(it()->GetNext(), nullptr);
  // The clone was taken at index 1.
  EXPECT_EQ(*clone()->GetNext(), kB);
  // The clone reads the same list, so it sees the address appended after it was made.
  EXPECT_EQ(*clone()->GetNext(), kC);
  EXPECT_EQ(clone()->GetNext(), nullptr);
}

TEST(ListAddressSetTest, AssigningAnEmptyListFreesItsMemory) {
  // The pool resets its sets this way: a recycled set must not keep a large array.
  std::vector<ControlPointAddress> many(50, kA);
  // Fifty addresses are meant to be more than the queue's inline slots hold, so that the
  // assignment below has storage to give up.
  ListAddressSet set(many.data(), uint32(many.size()));
  ListAddressSet copy(set);
  EXPECT_EQ(copy.GetSize(), 50u);
  // Assigning an empty set has to do more than set the count to 0; the slot check below looks at
  // the storage that is left.
  set = ListAddressSet();
  EXPECT_EQ(set.GetSize(), 0u);
  EXPECT_LE(set.GetAddressList().GetNumAllocatedItemSlots(), zorbel::Queue<ControlPointAddress>::kNumInlineItems);
  // The set can be filled again afterwards, and the copy made earlier still holds all fifty
  // addresses.
  set = copy;
  EXPECT_EQ(settest::Walk(set), many);
}

}  // namespace
