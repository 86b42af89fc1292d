// The address-set factory: restoring archives into pooled sets of the right class, blank sets,
// unknown codes, failed restores and steady restores without allocation.
#include <gtest/gtest.h>

#include <string>

#include "SetTestSupport.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;
using settest::Bytes;
using zorbel::FourCC;
using zorbel::uint32;

namespace {

// Serves both as the expected walk of a set and as the record list behind RecordListView. Vectors
// compare element by element, so order and repeats count: A, B, A is not the same as A, B.
typedef std::vector<ControlPointAddress> Addresses;

// One factory instance serves all the tests here, so its pools carry over from one test to the
// next. A test that cares which pooled object comes next has to make its own release just before
// asking.
ControlPointAddressSetFactory& Factory() { return ControlPointAddressSetFactory::GetInstance(); }

// kA and kB differ in every token. kC has its index in the middle, so together with (Input, n,
// Level) it gives two corners that differ in one position and span a small, countable block.
const ControlPointAddress kA(CPK_Input, CPK_Level, 1);
const ControlPointAddress kB(CPK_Output, CPK_Mute, 3);
const ControlPointAddress kC(CPK_Input, 9, CPK_Level);

// Stands in for the gateway's view of its callback records: it writes the addresses of the list
// it views with the shared writer under 'csi1' and cannot be read back.
class RecordListView : public IControlPointAddressSet {
 public:
  // Keeps the pointer without owning the vector, so the vector must outlive the view. Null is
  // allowed and reads as an empty list.
  explicit RecordListView(const Addresses* records) : mRecords(records) {}
  uint32 GetSize() const override { return mRecords ? uint32(mRecords->size()) : 0; }
  const char* GetTypeName() const override { return "CallbackRecordListAddressSet"; }
  // The size check covers null and empty alike, since GetSize() is 0 for both; front() on an empty
  // vector would be undefined. The blank address stands for "none".
  ControlPointAddress GetFirstAddress() const override { return GetSize() ? mRecords->front() : ControlPointAddress(); }
  ControlPointAddress GetLastAddress() const override { return GetSize() ? mRecords->back() : ControlPointAddress(); }
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override {
    // A list set over copies is enough to drive the shared writer.
    ListAddressSet* copy = new ListAddressSet(mRecords ? mRecords->data() : nullptr, GetSize());
    // The reference takes ownership before the iterator is made and keeps the copy alive after
    // this call returns. A further call replaces it and drops this view's hold on the previous
    // copy.
    mCopy = zorbel::Ref<ListAddressSet>(copy);
    return copy->CreateIteratorImplementation();
  }
  bool IsFixedSize() const override { return false; }
  // Reporting the list's code is what makes the factory restore this view's archive as a
  // ListAddressSet, although the view itself is another class.
  uint32 TypeCode() const override { return ListAddressSet::kTypeCode; }
  zorbel::status_t SetFromArchive(const zorbel::Message&) override { return zorbel::kUnimplemented; }
  zorbel::status_t Unflatten(const zorbel::uint8*, uint32) override { return zorbel::kUnimplemented; }

 private:
  const Addresses* mRecords;
  // Mutable because the const CreateIteratorImplementation() has to store the copy it iterates
  // over.
  mutable zorbel::Ref<ListAddressSet> mCopy;
};

// Archives set, checks the archive's what code and bytes, and restores it with the factory.
template <class Expected>
void ExpectRestoredAs(const IControlPointAddressSet& set, uint32 what, const Bytes& bytes) {
  // The ASSERTs below leave just this helper, so a caller goes on with its next set after a
  // failure. The trace tells which set failed.
  SCOPED_TRACE(set.GetTypeName());
  zorbel::Message archive;
  ASSERT_EQ(set.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.What(), what);
  EXPECT_EQ(settest::FieldBytes(archive, "cpas"), bytes);
  ControlPointAddressSetRef back = Factory().GetControlPointAddressSet(archive);
  ASSERT_NE(back(), nullptr);
  EXPECT_NE(dynamic_cast<const Expected*>(back()), nullptr) << back()->GetTypeName();
  EXPECT_NE(back()->GetManager(), nullptr);  // pooled
  EXPECT_EQ(back()->GetSize(), set.GetSize());
  EXPECT_EQ(settest::Walk(*back()), settest::Walk(set));
  // Closes the circle: the restored set must flatten to the very bytes that the original put into
  // "cpas", so saving it again would lose nothing.
  EXPECT_EQ(settest::FlattenToBytes(*back()), bytes);
}

TEST(ControlPointAddressSetFactoryTest, FixturesRestoreIntoTheirClasses) {
  const ControlPointAddress single(0x8009, 3);
  // A 32-bit count of 1, low byte first, then 16 bytes of address: 0x8009 is written as 09 80, 3
  // as 03 00, and the unused tokens stay zero.
  const Bytes singleForm = {1, 0, 0, 0, 0x09, 0x80, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ExpectRestoredAs<SingleAddressSet>(SingleAddressSet(single), FourCC("csi6"), singleForm);
  // The set that refers to an outside address writes the same form under the same code, so it
  // comes back as a plain SingleAddressSet.
  ExpectRestoredAs<SingleAddressSet>(SingleReferenceAddressSet(&single), FourCC("csi6"), singleForm);

  ExpectRestoredAs<ListAddressSet>(ListAddressSet(), FourCC("csi1"), Bytes{0, 0, 0, 0});
  // The repeated kA checks that a list keeps duplicates and their order.
  const ControlPointAddress aba[] = {kA, kB, kA};
  ExpectRestoredAs<ListAddressSet>(ListAddressSet(aba, 3), FourCC("csi1"), settest::ListForm({kA, kB, kA}));

  BlockAddressSet block;
  // The corners are given high index first (9, then 2). The expected bytes are taken from
  // GetCorner(), so they follow whatever order the block reports.
  block.SetCorners(kC, ControlPointAddress(CPK_Input, 2, CPK_Level));
  ExpectRestoredAs<BlockAddressSet>(block, FourCC("csi2"), settest::ListForm({block.GetCorner(0), block.GetCorner(1)}));
  // With equal corners the block covers one address and is written as a list of one, not two.
  // Restoring it must yield a block of size 1 again.
  block.SetCorners(kC, kC);
  ExpectRestoredAs<BlockAddressSet>(block, FourCC("csi2"), settest::ListForm({kC}));

  const Addresses records = {kC, kA, kB, kA};
  ExpectRestoredAs<ListAddressSet>(RecordListView(&records), FourCC("csi1"), settest::ListForm({kC, kA, kB, kA}));
  ExpectRestoredAs<ListAddressSet>(RecordListView(nullptr), FourCC("csi1"), Bytes{0, 0, 0, 0});
}

TEST(ControlPointAddressSetFactoryTest, ArchivesSurviveTheMessageByteForm) {
  // The road from a peer: a flattened archive, read back into a Message, restored by the factory.
  BlockAddressSet block;
  block.SetCorners(ControlPointAddress(CPK_Input, 0, CPK_Level), kC);
  const ControlPointAddress aba[] = {kA, kB, kA};
  const ListAddressSet list(aba, 3);
  const SingleAddressSet single(kB);
  for (const IControlPointAddressSet* set : {static_cast<const IControlPointAddressSet*>(&block),
                                             static_cast<const IControlPointAddressSet*>(&list),
                                             static_cast<const IControlPointAddressSet*>(&single)}) {
    SCOPED_TRACE(set->GetTypeName());
    zorbel::Message archive;
    ASSERT_EQ(set->SaveToArchive(archive), zorbel::kOK);
    const Bytes flat = settest::FlattenToBytes(archive);
    zorbel::Message received;
    const zorbel::status_t ret = received.Unflatten(flat.data(), uint32(flat.size()));
    // The skip ends the whole test at the first set, so a build without this byte form reports a
    // skip instead of a failure.
    if (ret == zorbel::kUnimplemented) GTEST_SKIP() << "the Message byte form is not available in this build";
    ASSERT_EQ(ret, zorbel::kOK);
    ControlPointAddressSetRef back = Factory().GetControlPointAddressSet(received);
    ASSERT_NE(back(), nullptr);
    EXPECT_STREQ(back()->GetTypeName(), set->GetTypeName());
    EXPECT_EQ(settest::FlattenToBytes(*back()), settest::FlattenToBytes(*set));
  }
}

TEST(ControlPointAddressSetFactoryTest, RestoreCases) {
  const Bytes threeAddresses = settest::ListForm({kA, kB, kC});
  // The count claims 5 addresses but just two follow, so a reader that trusted it would run past
  // the end of the data.
  const Bytes shortCount = settest::ListForm({kA, kB}, 5);
  // One byte too few for the 32-bit count. The table expects an empty list here, whereas a
  // complete count with too few addresses behind it is refused.
  const Bytes threeBytes = {1, 0, 0};
  zorbel::Message nested(FourCC("nest"));
  struct Case {
    const char* name;
    uint32 what;
    const Bytes* cpas;  // null: no field "cpas"
    bool nestedMessage;  // "cpas" holds a Message instead of bytes
    const char* typeName;  // null: no set
    // For a block this holds the expected corners, front and back, instead of the walk; one entry
    // stands for both corners. For a null typeName it is unused.
    Addresses walk;
  } cases[] = {
      {"single without cpas", FourCC("csi6"), nullptr, false, "SingleAddressSet", {ControlPointAddress()}},
      {"single from a short count", FourCC("csi6"), &shortCount, false, "SingleAddressSet", {ControlPointAddress()}},
      {"list without cpas", FourCC("csi1"), nullptr, false, "ListAddressSet", {}},
      {"list of three bytes", FourCC("csi1"), &threeBytes, false, "ListAddressSet", {}},
      {"list from a short count", FourCC("csi1"), &shortCount, false, nullptr, {}},
      {"list with a Message in cpas", FourCC("csi1"), nullptr, true, nullptr, {}},
      {"block without cpas", FourCC("csi2"), nullptr, false, "BlockAddressSet", {ControlPointAddress()}},
      {"list form read as a block", FourCC("csi2"), &threeAddresses, false, "BlockAddressSet", {kA, kB}},
      {"block from a short count", FourCC("csi2"), &shortCount, false, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zorbel::Message archive = settest::MakeArchive(c.what, c.cpas);
    if (c.nestedMessage) {
      // Such cases pass null for cpas, so the Message is the sole content of the field and the
      // reader meets a wrong type, not a missing field.
      ASSERT_EQ(archive.AddMessage("cpas", zorbel::MessageRef(new zorbel::Message(nested))), zorbel::kOK);
    }
    settest::ScopedLogCapture log;
    ControlPointAddressSetRef set = Factory().GetControlPointAddressSet(archive);
    EXPECT_TRUE(log.Lines().empty());  // refusals of known kinds are not logged here
    if (c.typeName == nullptr) {
      EXPECT_EQ(set(), nullptr);
      continue;
    }
    ASSERT_NE(set(), nullptr);
    EXPECT_STREQ(set()->GetTypeName(), c.typeName);
    if (std::string(c.typeName) == "BlockAddressSet") {
      // Corners are compared directly because kA and kB differ in all three tokens: walking that
      // block would list every combination between them, not the two stored addresses.
      const BlockAddressSet* b = static_cast<const BlockAddressSet*>(set());
      EXPECT_EQ(b->GetCorner(0), c.walk.front());
      EXPECT_EQ(b->GetCorner(1), c.walk.back());
    } else {
      EXPECT_EQ(settest::Walk(*set()), c.walk);
    }
  }
}

TEST(ControlPointAddressSetFactoryTest, UnknownCodesAreLoggedEveryTime) {
  settest::ScopedLogCapture log;
  // Asking twice shows that the error is not limited to the first occurrence: two requests must
  // leave two equal lines.
  for (int i = 0; i < 2; i++) EXPECT_EQ(Factory().GetControlPointAddressSet(FourCC("csi8"))(), nullptr);
  const std::string expected = "GetControlPointAddressSet():  Unknown type code " + std::to_string(FourCC("csi8")) + "\n";
  ASSERT_EQ(log.Lines().size(), 2u);
  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.level, zorbel::ZORBEL_LOG_ERROR);
    EXPECT_EQ(line.text, expected);
  }
  // 0x80000000 and up print unsigned.
  EXPECT_EQ(Factory().GetControlPointAddressSet(0xFFFFFFFFu)(), nullptr);
  // Printed as a signed number, this code would read -1.
  EXPECT_EQ(log.Lines().back().text, "GetControlPointAddressSet():  Unknown type code 4294967295\n");
}

TEST(ControlPointAddressSetFactoryTest, BlankSetsByTypeCode) {
  ControlPointAddressSetRef block = Factory().GetControlPointAddressSet(BlockAddressSet::kTypeCode);
  ASSERT_NE(block(), nullptr);
  // A blank block has two default corners, which are equal, so it holds one address; a blank list
  // holds none.
  EXPECT_EQ(block()->GetSize(), 1u);
  EXPECT_EQ(block()->GetFirstAddress(), ControlPointAddress());
  ControlPointAddressSetRef list = Factory().GetControlPointAddressSet(ListAddressSet::kTypeCode);
  ASSERT_NE(list(), nullptr);
  EXPECT_EQ(list()->GetSize(), 0u);
  // A blank set may be filled by its taker.
  ASSERT_EQ(static_cast<ListAddressSet*>(list())->GetAddressList().AddTail(kA), zorbel::kOK);
  EXPECT_EQ(list()->GetSize(), 1u);
  ControlPointAddressSetRef single = Factory().GetControlPointAddressSet(SingleAddressSet::kTypeCode);
  ASSERT_NE(single(), nullptr);
  EXPECT_EQ(single()->GetFirstAddress(), ControlPointAddress());
}

TEST(ControlPointAddressSetFactoryTest, ReleasedSetsComeBackReset) {
  // A set that returns to its pool is reset before the next taker gets it.
  const ControlPointAddress many[] = {kA, kB, kC, kA, kB};
  const Bytes form = settest::ListForm({kA, kB, kC, kA, kB});
  const IControlPointAddressSet* first;
  {
    ControlPointAddressSetRef set = Factory().GetControlPointAddressSet(settest::MakeArchive(FourCC("csi1"), &form));
    ASSERT_NE(set(), nullptr);
    EXPECT_EQ(settest::Walk(*set()), Addresses(many, many + 5));
    // Kept for comparing identity and never dereferenced, as the set goes back to its pool when
    // the reference leaves this scope.
    first = set();
  }
  // Asks by type code although the first set came from an archive, so both ways of asking must
  // draw on the same pool.
  ControlPointAddressSetRef again = Factory().GetControlPointAddressSet(ListAddressSet::kTypeCode);
  ASSERT_EQ(again(), first);  // the latest release is reused first
  EXPECT_EQ(again()->GetSize(), 0u);
}

TEST(ControlPointAddressSetFactoryTest, FailedRestoresReturnTheirSetsAndSteadyRestoresAllocateNothing) {
  // Count 2 over a single address, which is refused both as a list and as a block.
  const Bytes bad = settest::ListForm({kA}, 2);
  const Bytes good = settest::ListForm({kA, kB, kC});
  const Bytes corners = settest::ListForm({ControlPointAddress(CPK_Input, 0, CPK_Level), kC});
  const zorbel::Message badList = settest::MakeArchive(FourCC("csi1"), &bad);
  const zorbel::Message goodList = settest::MakeArchive(FourCC("csi1"), &good);
  const zorbel::Message badBlock = settest::MakeArchive(FourCC("csi2"), &bad);
  const zorbel::Message goodBlock = settest::MakeArchive(FourCC("csi2"), &corners);
  const zorbel::Message single = settest::MakeArchive(FourCC("csi6"), &good);

  // The failed restore takes the set that the last release put first, and must give it back.
  const IControlPointAddressSet* spare;
  { spare = Factory().GetControlPointAddressSet(goodList)(); }
  EXPECT_EQ(Factory().GetControlPointAddressSet(badList)(), nullptr);
  ControlPointAddressSetRef next = Factory().GetControlPointAddressSet(goodList);
  // If the failed restore had kept the spare set, the pool would have to hand out a different
  // object here.
  EXPECT_EQ(next(), spare);
  next.Reset();

  auto round = [&] {
    // The temporary reference ends with the statement, so nothing is held from the two refusals
    // when the good restores begin.
    bool ok = Factory().GetControlPointAddressSet(badList)() == nullptr;
    ok &= Factory().GetControlPointAddressSet(badBlock)() == nullptr;
    ControlPointAddressSetRef l = Factory().GetControlPointAddressSet(goodList);
    ControlPointAddressSetRef b = Factory().GetControlPointAddressSet(goodBlock);
    ControlPointAddressSetRef s = Factory().GetControlPointAddressSet(single);
    // The null checks come first and guard the calls after them. Sizes: three listed addresses;
    // indices 0 to 9 make 10 in the block; the single takes the first of the three, kA.
    ok &= l() && b() && s() && l()->GetSize() == 3 && b()->GetSize() == 10 && s()->GetFirstAddress() == kA;
    return ok;
  };
  ASSERT_TRUE(round());  // gives each kind its pool and slab
  // Starts after the warm-up round, and the archives are built earlier still, so neither is
  // counted.
  testsupport::AllocationCounter counter;
  // More rounds than a slab holds: sets that failed and were not returned would need new slabs.
  for (int i = 0; i < 500; i++) ASSERT_TRUE(round()) << i;
  EXPECT_EQ(counter.Allocations(), 0u);
}

}  // namespace
