// Address sets kept as plain address lists in the field "a_n", and read back into a list.
#include <gtest/gtest.h>

#include <vector>

#include "SetTestSupport.h"
#include "controlpoints/sets/AddressListArchive.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/ListAddressSet.h"

using namespace orvacommon;
using settest::Bytes;
using zorbel::status_t;
using zorbel::uint32;

namespace {

typedef std::vector<ControlPointAddress> Addresses;

const char* const kField = "a_n";
const ControlPointAddress kA(CPK_Input, 0, CPK_Level), kB(CPK_Input, 1, CPK_Level), kC(CPK_Input, 2, CPK_Level);
const ControlPointAddress kD(CPK_Output, 4, CPK_Mute);

// A missing item and an item of length 0 both come back as empty bytes, so the tests check the
// number of items before they compare contents.
Bytes ItemBytes(const zorbel::Message& m, uint32 index) {
  const void* data = nullptr;
  uint32 n = 0;
  if (m.FindData(kField, zorbel::kRawDataTypeCode, index, &data, &n).IsError()) return Bytes();
  return Bytes(static_cast<const zorbel::uint8*>(data), static_cast<const zorbel::uint8*>(data) + n);
}

// Here n is both the index asked for and the count so far; the first index that fails ends the
// loop and equals the number of raw items.
uint32 NumItems(const zorbel::Message& m) {
  const void* data = nullptr;
  uint32 n = 0;
  while (m.FindData(kField, zorbel::kRawDataTypeCode, n, &data, nullptr).IsOK()) n++;
  return n;
}

Addresses ToVector(const zorbel::Queue<ControlPointAddress>& q) {
  Addresses out;
  for (uint32 i = 0; i < q.GetNumItems(); i++) out.push_back(q[i]);
  return out;
}

typedef zorbel::ConstRef<IControlPointAddressSet> SetRef;

SetRef List(const Addresses& a) { return SetRef(new ListAddressSet(a.data(), uint32(a.size()))); }

// The reference takes over the new set; b is used only to set the corners first, because the
// reference gives const access.
SetRef Block(const ControlPointAddress& c0, const ControlPointAddress& c1) {
  BlockAddressSet* b = new BlockAddressSet;
  b->SetCorners(c0, c1);
  return SetRef(b);
}

// An item is a 4-byte count followed by 16 bytes for each address, so three addresses take 4 + 48
// = 52 bytes and an empty set takes 4. Each save appends one more item to the same field.
TEST(AddressListArchiveTest, SavesOneItemPerSetAndRestoresThemInOrder) {
  struct Case {
    const char* name;
    std::vector<SetRef> sets;
    std::vector<Bytes> items;
    Addresses restored;  // after kD, already in the list
  } cases[] = {
      {"a list of three: 52 bytes", {List({kA, kB, kC})}, {settest::ListForm({kA, kB, kC})}, {kD, kA, kB, kC}},
      {"a block: its addresses, not its corners", {Block(kA, kC)}, {settest::ListForm({kA, kB, kC})}, {kD, kA, kB, kC}},
      {"two sets: two items, first first", {List({kC, kA}), List({kD, kB})},
       {settest::ListForm({kC, kA}), settest::ListForm({kD, kB})}, {kD, kC, kA, kD, kB}},
      {"an empty set: count 0 only", {List({})}, {settest::ListForm({})}, {kD}},
  };
  EXPECT_EQ(cases[0].items[0].size(), 52u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zorbel::Message archive(zorbel::FourCC("keys"));
    for (const SetRef& set : c.sets) EXPECT_EQ(SaveAddressSetToArchive(*set(), archive), zorbel::kOK);
    // Saving adds fields only and must leave the message's own code as it was.
    EXPECT_EQ(archive.What(), zorbel::FourCC("keys"));
    ASSERT_EQ(NumItems(archive), uint32(c.items.size()));
    for (uint32 i = 0; i < c.items.size(); i++) EXPECT_EQ(ItemBytes(archive, i), c.items[i]);

    zorbel::Queue<ControlPointAddress> list;
    // The list starts with one entry, which shows that restoring appends and does not clear what
    // the caller already has.
    ASSERT_EQ(list.AddTail(kD), zorbel::kOK);
    EXPECT_EQ(RestoreAddressesFromArchive(list, archive), zorbel::kOK);
    EXPECT_EQ(ToVector(list), c.restored);
  }
}

TEST(AddressListArchiveTest, RefusedSetLeavesTheArchiveAlone) {
  BlockAddressSet tooLarge;  // 4096 x 4096 addresses: more than an iterator may walk
  tooLarge.SetCorners(ControlPointAddress(0, 0), ControlPointAddress(0x0FFF, 0x0FFF));
  zorbel::Message archive;
  settest::ScopedLogCapture log;
  // The refusal comes back as the iterator's status, with a single log line, and before the field
  // is created, so the archive does not even hold an item with count 0.
  EXPECT_EQ(SaveAddressSetToArchive(tooLarge, archive), zorbel::kTimedOut);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_FALSE(archive.HasFields());
}

TEST(AddressListArchiveTest, RestoringOddItems) {
  const Bytes good = settest::ListForm({kA, kB});
  const Bytes overlong = [] {
    Bytes b = settest::ListForm({kC});
    b.resize(b.size() + 5, 0x55);  // bytes after the addresses are ignored
    return b;
  }();
  // The second argument overrides the count: the item claims two addresses, which need 36 bytes,
  // but carries one in 20.
  const Bytes twentyCountingTwo = settest::ListForm({kC}, 2);
  // Three bytes are too few even for the count, which makes the item one to skip and not an error.
  const Bytes three = {1, 0, 0};
  struct Case {
    const char* name;
    std::vector<const Bytes*> items;
    status_t status;
    Addresses restored;
  } cases[] = {
      {"no field", {}, zorbel::kOK, {}},
      {"trailing bytes ignored", {&overlong, &good}, zorbel::kOK, {kC, kA, kB}},
      {"a 3-byte item is skipped", {&three, &good}, zorbel::kOK, {kA, kB}},
      {"20 bytes that count 2: earlier items stay", {&good, &twentyCountingTwo, &overlong}, zorbel::kBadData, {kA, kB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zorbel::Message archive;
    for (const Bytes* b : c.items)
      ASSERT_EQ(archive.AddData(kField, zorbel::kRawDataTypeCode, b->data(), uint32(b->size())), zorbel::kOK);
    zorbel::Queue<ControlPointAddress> list;
    // A count that its item cannot fill ends the restore at once. In the last case kA and kB from
    // the first item stay, and kC from the third item is never reached.
    EXPECT_EQ(RestoreAddressesFromArchive(list, archive), c.status);
    EXPECT_EQ(ToVector(list), c.restored);
  }

  // A field of the right name but another type is treated like an absent one: success, with
  // nothing added.
  zorbel::Message otherType;
  ASSERT_EQ(otherType.AddInt32(kField, 7), zorbel::kOK);
  zorbel::Queue<ControlPointAddress> list;
  EXPECT_EQ(RestoreAddressesFromArchive(list, otherType), zorbel::kOK);
  EXPECT_FALSE(list.HasItems());
}

}  // namespace
