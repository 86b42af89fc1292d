// Table address sets, pointer table address sets and table value sets over gateway-style tables.
#include <gtest/gtest.h>

#include "SetTestSupport.h"
#include "ValueSetTestSupport.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/PointerTableAddressSet.h"
#include "controlpoints/sets/TableAddressSet.h"
#include "controlpoints/sets/TableValueSet.h"
#include "support/CountingAllocator.h"
#include "support/Void.h"

using namespace orvacommon;
using namespace valuetest;
using zorbel::FourCC;
using zorbel::uint32;

namespace {

// Runs address and value sets over hash tables that live outside them. A set built on a table
// pointer only views that table, so changes to the table show in the set, while a copied or
// assigned set gets entries of its own. Archives lead back through the factories, which may return
// another class than the one that wrote them. The last test counts allocations to show that walks
// reuse pooled iterators.
const ControlPointAddress kX(CPK_Input, CPK_Level, 1);
const ControlPointAddress kY(CPK_Input, CPK_Level, 2);
const ControlPointAddress kZ(CPK_Output, CPK_Mute, 3);

typedef zorbel::Hashtable<ControlPointAddress, ControlPointValue> PendingTable;

}  // namespace

// The order is the one in which the keys were put into the table. The checksum adds the hash of
// each address to the type code, so unlike that of the pointer table set it depends on all
// entries.
TEST(TableAddressSetTest, ViewsTheTableInItsOrder) {
  PendingTable table;
  ASSERT_EQ(table.Put(kX, CPV(1.0f)), zorbel::kOK);
  ASSERT_EQ(table.Put(kY, CPV(2.0f)), zorbel::kOK);
  ASSERT_EQ(table.Put(kZ, CPV(3.0f)), zorbel::kOK);
  const TableAddressSet<ControlPointValue> set(&table);
  EXPECT_EQ(set.GetSize(), 3u);
  EXPECT_EQ(set.GetFirstAddress(), kX);
  EXPECT_EQ(set.GetLastAddress(), kZ);
  EXPECT_EQ(settest::Walk(set), std::vector<ControlPointAddress>({kX, kY, kZ}));
  EXPECT_EQ(settest::FlattenToBytes(set), settest::ListForm({kX, kY, kZ}));
  EXPECT_EQ(set.CalculateChecksum(), kTableAddressSetTypeCode + kX.HashCode() + kY.HashCode() + kZ.HashCode());

  // Entries may go while a walk runs: one ahead of the walk is not reached any more.
  ControlPointAddressSetIteratorRef it;
  ASSERT_EQ(set.GetIterator(it), zorbel::kOK);
  EXPECT_EQ(*it()->GetNext(), kX);
  // The walk stands on kX here. Removing kZ must neither disturb the step to kY nor let the walk
  // hand out the removed entry.
  ASSERT_EQ(table.Remove(kZ), zorbel::kOK);
  EXPECT_EQ(*it()->GetNext(), kY);
  EXPECT_EQ(it()->GetNext(), nullptr);
  // kZ goes back in at the end of the table, so the checks below start from all three entries
  // again.
  ASSERT_EQ(table.Put(kZ, CPV(3.0f)), zorbel::kOK);

  // The set follows the table.
  ASSERT_EQ(table.Remove(kX), zorbel::kOK);
  EXPECT_EQ(settest::Walk(set), std::vector<ControlPointAddress>({kY, kZ}));
  EXPECT_EQ(set.GetFirstAddress(), kY);
}

// A set made without a table acts like one with an empty table: size 0, empty first and last
// address, and a byte form of just the four-byte count.
TEST(TableAddressSetTest, EmptyTables) {
  const TableAddressSet<zorbel::Void> empty;
  const PointerTableAddressSet<zorbel::Void> noTable;
  const IControlPointAddressSet* sets[] = {&empty, &noTable};
  for (const IControlPointAddressSet* set : sets) {
    SCOPED_TRACE(set->GetTypeName());
    EXPECT_EQ(set->GetSize(), 0u);
    EXPECT_EQ(set->GetFirstAddress(), ControlPointAddress());
    EXPECT_EQ(set->GetLastAddress(), ControlPointAddress());
    // Both kinds give the bare type code when empty. A filled pointer table set leaves the type
    // code out, as its own test shows.
    EXPECT_EQ(set->CalculateChecksum(), FourCC("csi3"));
    EXPECT_TRUE(settest::Walk(*set).empty());
    EXPECT_EQ(settest::FlattenToBytes(*set), Bytes({0, 0, 0, 0}));
  }
  EXPECT_EQ(TableValueSet<ControlPointAddress>().CalculateChecksum(), FourCC("cvi2"));
}

TEST(TableAddressSetTest, RestoreKeepsFirstPlaceOfRepeatedAddresses) {
  const Bytes xyx = settest::ListForm({kX, kY, kX});
  ControlPointAddressSetRef back =
      ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(settest::MakeArchive(FourCC("csi3"), &xyx));
  // The cast names the exact template instance that the factory builds for "csi3"; with another
  // value type it would give null.
  auto* table = dynamic_cast<TableAddressSet<ControlPointValue>*>(back());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(settest::Walk(*table), std::vector<ControlPointAddress>({kX, kY}));
  // The archive carries addresses only, so the table's values come back unset.
  for (auto it = table->GetTable().GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
    EXPECT_EQ(it.GetValue().GetType(), CPV_TYPE_UNSET);

  // A list that announces more than it holds: "Bad Data", nothing kept.
  TableAddressSet<ControlPointValue> set;
  // An entry put in beforehand shows that a failed read also drops what the set held, not just the
  // addresses it was reading.
  ASSERT_EQ(set.GetTable().Put(kZ, CPV(1.0f)), zorbel::kOK);
  const Bytes short_ = settest::ListForm({kX, kY}, 3);
  EXPECT_EQ(set.Unflatten(short_.data(), uint32(short_.size())), zorbel::kBadData);
  EXPECT_EQ(set.GetSize(), 0u);
}

TEST(PointerTableAddressSetTest, PointsAtAddressesElsewhere) {
  // The table's keys are pointers into this array, so it has to outlive the table and the sets
  // that view it.
  const ControlPointAddress records[] = {kX, kY, kZ};
  zorbel::Hashtable<const ControlPointAddress*, zorbel::Void> table;
  // The loop variable must be a reference. With a copy, &a would point at a temporary object and
  // not at the array element.
  for (const ControlPointAddress& a : records) ASSERT_EQ(table.Put(&a, zorbel::Void()), zorbel::kOK);
  const PointerTableAddressSet<zorbel::Void> set(&table);
  EXPECT_EQ(set.GetSize(), 3u);
  EXPECT_EQ(set.GetFirstAddress(), kX);
  EXPECT_EQ(set.GetLastAddress(), kZ);
  EXPECT_EQ(settest::FlattenToBytes(set), settest::ListForm({kX, kY, kZ}));
  // The checksum is the first address's hash alone.
  EXPECT_EQ(set.CalculateChecksum(), kX.HashCode());
  zorbel::Hashtable<const ControlPointAddress*, zorbel::Void> other;
  ASSERT_EQ(other.Put(&records[0], zorbel::Void()), zorbel::kOK);
  // The other table has one entry against three, yet the checksums match because both start with
  // kX. Equal checksums therefore do not mean equal sets here.
  EXPECT_EQ(PointerTableAddressSet<zorbel::Void>(&other).CalculateChecksum(), set.CalculateChecksum());

  zorbel::Message archive;
  ASSERT_EQ(set.SaveToArchive(archive), zorbel::kOK);
  // Writes the type code of the table address set, which is why the factory can rebuild what this
  // class itself refuses to read.
  EXPECT_EQ(archive.What(), FourCC("csi3"));
  PointerTableAddressSet<zorbel::Void> target;
  EXPECT_EQ(target.SetFromArchive(archive), zorbel::kUnimplemented);
  // A receiver gets a table address set of the same addresses.
  ControlPointAddressSetRef back = ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(archive);
  ASSERT_NE(back(), nullptr);
  EXPECT_EQ(settest::Walk(*back()), std::vector<ControlPointAddress>({kX, kY, kZ}));
}

TEST(TableValueSetTest, ArchivesAsListValueSet) {
  PendingTable table;
  ASSERT_EQ(table.Put(kX, CPV(1.0f)), zorbel::kOK);
  ASSERT_EQ(table.Put(kY, CPV(1.0f)), zorbel::kOK);
  ASSERT_EQ(table.Put(kZ, CPV("z")), zorbel::kOK);
  const TableValueSet<ControlPointAddress> set(&table);
  uint32 size = 0;
  ASSERT_EQ(set.GetSize(size), zorbel::kOK);
  EXPECT_EQ(size, 3u);
  // Both the repeat index and the reported size are written as -1, followed by the count. The
  // second value equals the first and is written as the single byte 0x80 instead of a full value.
  EXPECT_EQ(settest::FlattenToBytes(set),
            Cat({LE32(0xFFFFFFFF), LE32(0xFFFFFFFF), LE32(3), Flat(CPV(1.0f)), 0x80, Flat(CPV("z"))}));

  zorbel::Message archive;
  ASSERT_EQ(set.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.What(), FourCC("cvi1"));
  ControlPointValueSetRef back = ControlPointValueSetFactory::GetInstance().GetControlPointValueSet(archive);
  const ListValueSet* list = dynamic_cast<const ListValueSet*>(back());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ToVector(list->GetValueList()), std::vector<CPV>({CPV(1.0f), CPV(1.0f), CPV("z")}));
  EXPECT_EQ(list->GetRepeatIndex(), -1);
  EXPECT_EQ(list->GetReportedSize(), -1);
  // The values are the same, but the checksum does not survive the change of class, so it cannot
  // be used to compare a sent table value set with the received one.
  EXPECT_NE(list->CalculateChecksum(), set.CalculateChecksum());

  TableValueSet<ControlPointAddress> target;
  EXPECT_EQ(target.SetFromArchive(archive), zorbel::kUnimplemented);
}

TEST(AddressSetArchiveTest, FailedFlattenAddsNoField) {
  // A set that cannot be walked cannot be written: the archive says so and carries no bytes.
  class NoWalk : public TableAddressSet<zorbel::Void> {
   public:
    // Returns a null iterator reference, which SaveToArchive has to pass on as kOutOfMemory.
    ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override {
      return ControlPointAddressSetIteratorRef();
    }
  } set;
  // The entry gives the set something to write, so the failure comes from the missing walk and not
  // from an empty table.
  ASSERT_EQ(set.GetTable().Put(kX, zorbel::Void()), zorbel::kOK);
  zorbel::Message archive;
  EXPECT_EQ(set.SaveToArchive(archive), zorbel::kOutOfMemory);
  EXPECT_FALSE(archive.HasFields());
}

// Copying turns a view into a set with its own table. Assignment replaces the old entries, and it
// also has to cope with a source that views the target's own table.
TEST(TableSetsTest, CopiesHoldTheViewedEntriesAndResetsEmptyThem) {
  PendingTable table;
  ASSERT_EQ(table.Put(kX, CPV(1.0f)), zorbel::kOK);
  ASSERT_EQ(table.Put(kY, CPV(2.0f)), zorbel::kOK);
  const TableAddressSet<ControlPointValue> addresses(&table);
  const TableValueSet<ControlPointAddress> values(&table);
  TableAddressSet<ControlPointValue> addressCopy(addresses);
  TableValueSet<ControlPointAddress> valueCopy;
  valueCopy = values;
  ASSERT_EQ(table.Remove(kX), zorbel::kOK);  // the copies hold their own entries
  EXPECT_EQ(settest::Walk(addressCopy), std::vector<ControlPointAddress>({kX, kY}));
  EXPECT_EQ(Take(valueCopy, 5), std::vector<CPV>({CPV(1.0f), CPV(2.0f)}));
  EXPECT_NE(&addressCopy.GetTable(), &table);

  // Assigning over entries a copy holds replaces them, it does not add to them.
  TableAddressSet<ControlPointValue> reassigned(addressCopy);
  // reassigned held kX and kY, while the viewed table has lost kX by now. Adding instead of
  // replacing would leave kX in the walk.
  reassigned = addresses;
  EXPECT_EQ(settest::Walk(reassigned), std::vector<ControlPointAddress>({kY}));

  // Assigning a copy its own entries back keeps them; assigning an empty set empties it.
  const TableAddressSet<ControlPointValue> viewsCopy(&addressCopy.GetTable());
  addressCopy = viewsCopy;
  EXPECT_EQ(addressCopy.GetSize(), 2u);
  addressCopy = TableAddressSet<ControlPointValue>();
  valueCopy = TableValueSet<ControlPointAddress>();
  EXPECT_EQ(addressCopy.GetSize(), 0u);
  uint32 n = 9;
  EXPECT_EQ(valueCopy.GetSize(n), zorbel::kOK);
  EXPECT_EQ(n, 0u);
}

// Walks of table sets come from pools: once warm, walking (and cloning a walk part-way) allocates
// nothing, and a walk given back and taken again starts afresh on its new table.
TEST(TableAddressSetTest, WalksComeFromAPoolAndStartAfresh) {
  PendingTable first, second;
  ASSERT_EQ(first.Put(kX, CPV(1.0f)), zorbel::kOK);
  ASSERT_EQ(first.Put(kY, CPV(2.0f)), zorbel::kOK);
  ASSERT_EQ(second.Put(kZ, CPV(3.0f)), zorbel::kOK);
  const TableAddressSet<ControlPointValue> a(&first), b(&second);
  const TableValueSet<ControlPointAddress> v(&first);
  (void)settest::Walk(a);  // warm-up: the pools get their slabs
  // Fetching a value iterator warms the value pool as well, since the address walk above does not
  // touch it.
  ControlPointValueSetIteratorRef warmValues;
  ASSERT_EQ(v.GetIterator(warmValues), zorbel::kOK);

  testsupport::AllocationCounter counter;
  // Each round gives its iterators back at its end, so the next round takes used ones. Leftover
  // state would show as a first address other than kX.
  for (int i = 0; i < 10; i++) {
    ControlPointAddressSetIteratorRef it;
    ASSERT_EQ(a.GetIterator(it), zorbel::kOK);
    EXPECT_EQ(*it()->GetNext(), kX);
    // The clone is taken part-way and inside the counted loop, so cloning has to get by without an
    // allocation too.
    const ControlPointAddressSetIteratorRef copy = it()->Clone();
    ASSERT_NE(copy(), nullptr);
    EXPECT_EQ(*copy()->GetNext(), kY);  // from where the original stood
    EXPECT_EQ(*it()->GetNext(), kY);
    ControlPointValueSetIteratorRef vi;
    ASSERT_EQ(v.GetIterator(vi), zorbel::kOK);
    EXPECT_EQ(vi()->GetNext()->GetFloat(), 1.0f);
  }
  EXPECT_EQ(counter.Allocations(), 0u);
  // Checked after the count is read, because settest::Walk fills a vector and so allocates by
  // itself. A reused iterator that last ran over the first table must now start on kZ.
  EXPECT_EQ(settest::Walk(b), std::vector<ControlPointAddress>({kZ}));
  EXPECT_EQ(settest::Walk(a), std::vector<ControlPointAddress>({kX, kY}));
}
