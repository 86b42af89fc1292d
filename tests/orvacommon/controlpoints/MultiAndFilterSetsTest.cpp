// Multi address and value sets, filter address and value sets and negate value sets: record form,
// walks, sizes, the readers' refusals (nesting depth included), clones of their walks and the return
// of their pooled iterators.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "SetTestSupport.h"
#include "TestValueSet.h"
#include "ValueSetTestSupport.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "controlpoints/sets/FilterAddressSet.h"
#include "controlpoints/sets/FilterAddressSetIteratorImplementation.h"
#include "controlpoints/sets/FilterValueSet.h"
#include "controlpoints/sets/FilterValueSetIteratorImplementation.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListAddressSetIteratorImplementation.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/ListValueSetIteratorImplementation.h"
#include "controlpoints/sets/MultiAddressSet.h"
#include "controlpoints/sets/MultiAddressSetIteratorImplementation.h"
#include "controlpoints/sets/MultiValueSet.h"
#include "controlpoints/sets/MultiValueSetIteratorImplementation.h"
#include "controlpoints/sets/NegateValueSet.h"
#include "controlpoints/sets/NegateValueSetIteratorImplementation.h"
#include "controlpoints/sets/SingleAddressSet.h"

using namespace orvacommon;
using settest::Bytes;
using settest::PutLE32;
using zorbel::uint32;

namespace {

// The four addresses differ in their last number, so equality tells them apart: RejectFilter
// matches on it, and TimesTenFunction ends its walk when it meets kD.
const ControlPointAddress kA(CPK_Input, CPK_Level, 0);
const ControlPointAddress kB(CPK_Input, CPK_Level, 1);
const ControlPointAddress kC(CPK_Input, CPK_Mute, 2);
const ControlPointAddress kD(CPK_Input, CPK_Mute, 3);

// The new set goes straight into the returned ref, which owns it from then on. A failed AddTail is
// reported with EXPECT_EQ because gtest's ASSERT macros return void and so cannot be used in a
// function that returns a value.
ConstControlPointAddressSetRef List(std::initializer_list<ControlPointAddress> addresses) {
  ListAddressSet* set = new ListAddressSet();
  for (const auto& a : addresses) EXPECT_EQ(set->GetAddressList().AddTail(a), zorbel::kOK);
  return ConstControlPointAddressSetRef(set);
}

// A plain address set of a fixed size that yields nothing: only its size matters.
class SizedAddressSet : public ListAddressSet {
 public:
  // Nothing is added to the inherited list, so a size near the 32-bit limit costs no memory, while
  // a walk would find no addresses.
  explicit SizedAddressSet(uint32 size) : mSize(size) {}
  uint32 GetSize() const override { return mSize; }

 private:
  uint32 mSize;
};

// Passes an address unless it equals one of the rejected ones. An empty list of rejected addresses
// therefore passes everything.
class RejectFilter : public IControlPointAddressFilter {
 public:
  explicit RejectFilter(std::vector<ControlPointAddress> rejected) : mRejected(std::move(rejected)) {}
  bool PassesAddress(const ControlPointAddress& a) const override {
    for (const auto& r : mRejected)
      if (r == a) return false;
    return true;
  }

 private:
  std::vector<ControlPointAddress> mRejected;
};

// A value set that says it holds fewer values than its iterator gives, or cannot tell.
class MisreportingValueSet : public testsets::TestValueSet {
 public:
  // The values go to the base class, which still gives all of them in a walk. Only the answer of
  // GetSize is replaced, so the two can disagree on purpose.
  MisreportingValueSet(std::vector<ControlPointValue> v, zorbel::status_t sizeStatus, uint32 size)
      : TestValueSet(std::move(v)), mStatus(sizeStatus), mSize(size) {}
  zorbel::status_t GetSize(uint32& count) const override {
    // The count is written even when the status is an error, so a caller has to look at the status
    // before it uses the number.
    count = mSize;
    return mStatus;
  }

 private:
  zorbel::status_t mStatus;
  uint32 mSize;
};

// Copies the values out of a walk until it answers null or limit is reached. The limit matters
// because a list value set repeats its last value past its end, and a walk of one would otherwise
// not stop.
std::vector<ControlPointValue> WalkValues(const IControlPointValueSet& set, size_t limit = 100) {
  std::vector<ControlPointValue> out;
  ControlPointValueSetIteratorRef it;
  EXPECT_EQ(set.GetIterator(it), zorbel::kOK);
  // EXPECT_EQ does not leave the function when it fails, so a ref left empty by a failed
  // GetIterator must be caught here before it is dereferenced.
  if (it() == nullptr) return out;
  while (out.size() < limit) {
    const ControlPointValue* v = it()->GetNext();
    if (v == nullptr) break;
    out.push_back(*v);
  }
  return out;
}

// Builds one subset record as the multi sets write it: body size, type code, body, with both
// numbers little-endian. The size leaves out the 8 header bytes, so a 12 byte body gives the size
// 12 and a record of 20 bytes.
Bytes Record(uint32 typeCode, const Bytes& body) {
  Bytes b;
  PutLE32(b, uint32(body.size()));
  PutLE32(b, typeCode);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

}  // namespace

TEST(MultiAddressSetTest, EmptySet) {
  MultiAddressSet set;
  EXPECT_EQ(set.GetSize(), 0u);
  // With no subsets to add to it, the checksum is the bare type code.
  EXPECT_EQ(set.CalculateChecksum(), MultiAddressSet::kTypeCode);
  EXPECT_EQ(set.FlattenedSize(), 0u);
  // Zero bytes are a valid form, meaning no records, so a null pointer with length 0 must read
  // without error.
  EXPECT_EQ(set.Unflatten(nullptr, 0), zorbel::kOK);
  EXPECT_EQ(set.GetFirstAddress(), ControlPointAddress());
  EXPECT_EQ(set.GetLastAddress(), ControlPointAddress());
  EXPECT_TRUE(settest::Walk(set).empty());
}

TEST(MultiAddressSetTest, SubsetsInOrderRecordsAndFactoryRoundTrip) {
  MultiAddressSet set;
  ASSERT_EQ(set.GetSubsets().AddTail(List({})), zorbel::kOK);  // an empty first subset
  ASSERT_EQ(set.GetSubsets().AddTail(List({kA, kB})), zorbel::kOK);
  ASSERT_EQ(set.GetSubsets().AddTail(List({kB, kC})), zorbel::kOK);
  // The sizes simply add up, 0 + 2 + 2. kB stands in two subsets and is counted and walked twice,
  // as a multi set does not merge duplicates.
  EXPECT_EQ(set.GetSize(), 4u);
  EXPECT_EQ(settest::Walk(set), (std::vector<ControlPointAddress>{kA, kB, kB, kC}));
  EXPECT_EQ(set.GetFirstAddress(), ControlPointAddress());  // the empty subset's answer
  EXPECT_EQ(set.GetLastAddress(), kC);

  const Bytes bytes = settest::FlattenToBytes(set);
  // The form is the records back to back with no count in front, so a reader finds the end by
  // running out of bytes. The empty first subset still gets its record and so survives the trip.
  Bytes expected = Record(ListAddressSet::kTypeCode, settest::ListForm({}));
  for (const Bytes& r : {Record(ListAddressSet::kTypeCode, settest::ListForm({kA, kB})),
                         Record(ListAddressSet::kTypeCode, settest::ListForm({kB, kC}))})
    expected.insert(expected.end(), r.begin(), r.end());
  EXPECT_EQ(bytes, expected);

  zorbel::Message archive;
  ASSERT_EQ(set.SaveToArchive(archive), zorbel::kOK);
  // The factory gets only the archive and must choose the class from it, which is why the type
  // name is checked below along with the addresses.
  ConstControlPointAddressSetRef back = ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(archive);
  ASSERT_NE(back(), nullptr);
  EXPECT_STREQ(back()->GetTypeName(), "MultiAddressSet");
  EXPECT_EQ(settest::Walk(*back()), settest::Walk(set));
  EXPECT_EQ(back()->CalculateChecksum(), set.CalculateChecksum());
}

TEST(MultiSetsTest, PrintFramesEachSubset) {
  // Runs PrintToStream with stdout captured and returns the text. gtest allows one capture at a
  // time, so each call has to finish its capture before another starts. The nested use below keeps
  // to this, because two calls within one expression do not interleave.
  auto printed = [](const auto& set) {
    testing::internal::CaptureStdout();
    set.PrintToStream();
    return testing::internal::GetCapturedStdout();
  };
  // The printed text holds the object's own address, which changes from run to run, so the
  // expected text is built with the same %p conversion.
  auto hex = [](const void* p) {
    char buf[32];
    snprintf(buf, sizeof(buf), "%p", p);
    return std::string(buf);
  };
  const MultiAddressSet empty;
  EXPECT_EQ(printed(empty), "MultiAddressSet " + hex(&empty) + ":  contains 0 subsets.  Subsets are:\n" +
                                "End MultiAddressSet " + hex(&empty) + "\n");

  MultiValueSet values;
  const ConstControlPointValueSetRef sub(new testsets::TestValueSet({ControlPointValue(zorbel::int32(1))}));
  ASSERT_EQ(values.GetSubsets().AddTail(sub), zorbel::kOK);
  // The subset's own printout is expected word for word after its "Subset 0: " label, which shows
  // that the multi set adds only the frame around it.
  EXPECT_EQ(printed(values), "MultiValueSet " + hex(&values) + ":  contains 1 subsets.  Subsets are:\n" +
                                 "Subset 0: " + printed(*sub()) + "End MultiValueSet " + hex(&values) + "\n");
}

TEST(MultiAddressSetTest, SizeSaturatesSoTheGuardHolds) {
  MultiAddressSet set;
  // The true sum is 0xFFFFFFF0 + 0x20 = 0x100000010, which does not fit in 32 bits, so the total
  // must stay at the largest uint32.
  ASSERT_EQ(set.GetSubsets().AddTail(ConstControlPointAddressSetRef(new SizedAddressSet(0xFFFFFFF0u))), zorbel::kOK);
  ASSERT_EQ(set.GetSubsets().AddTail(ConstControlPointAddressSetRef(new SizedAddressSet(0x20))), zorbel::kOK);
  EXPECT_EQ(set.GetSize(), 0xFFFFFFFFu);  // a wrapping sum would be 0x10, under the limit
  EXPECT_TRUE(set.IsTooLargeToCount());    // the held sum is not a count
  ControlPointAddressSetIteratorRef it;
  // A set too large to count hands out no walk: GetIterator answers kTimedOut instead of starting
  // one.
  EXPECT_EQ(set.GetIterator(it), zorbel::kTimedOut);

  // A subset too large to count (size 0) makes the whole too large, not a set of the others.
  MultiAddressSet withHugeBlock;
  BlockAddressSet* huge = new BlockAddressSet();
  // Read as signed 16-bit numbers, 0x8000 to 0x7FFF covers 65536 values on each of the three axes.
  // That makes 2^48 addresses, far beyond a 32-bit count.
  huge->SetCorners(ControlPointAddress(0x8000, 0x8000, 0x8000), ControlPointAddress(0x7FFF, 0x7FFF, 0x7FFF));
  ASSERT_EQ(withHugeBlock.GetSubsets().AddTail(ConstControlPointAddressSetRef(huge)), zorbel::kOK);
  ASSERT_EQ(withHugeBlock.GetSubsets().AddTail(ConstControlPointAddressSetRef(new SizedAddressSet(3))), zorbel::kOK);
  // The huge block adds 0 and the other subset 3, so GetSize alone looks harmless. Callers that
  // need a limit must ask HasMoreThan or IsTooLargeToCount, which also take the uncountable subset
  // into account.
  EXPECT_EQ(withHugeBlock.GetSize(), 3u);
  EXPECT_TRUE(withHugeBlock.HasMoreThan(100000));
  EXPECT_EQ(withHugeBlock.GetIterator(it), zorbel::kTimedOut);
  // withHugeBlock lives on the stack, so the ref is made with false to keep it from managing the
  // object's lifetime. The set must then outlive filtered, which the order of declaration ensures.
  // The filter itself is null, so the answer below comes from the source set.
  const FilterAddressSet filtered(ConstControlPointAddressSetRef(&withHugeBlock, false), ConstControlPointAddressFilterRef());
  EXPECT_TRUE(filtered.IsTooLargeToCount());
}

TEST(MultiAddressSetTest, ReaderRefusalsAndNestingDepth) {
  // Nested multi sets, each holding the one inside it; the innermost holds one address.
  auto nested = [](int depth) {
    // nested(1) is this record alone, and each turn of the loop wraps it in one multi set record.
    // nested(d) thus holds d - 1 multi records, and with the outer set that reads them, d multi
    // readers are open at the deepest point.
    Bytes b = Record(SingleAddressSet::kTypeCode, settest::ListForm({kA}));
    for (int i = 1; i < depth; i++) b = Record(MultiAddressSet::kTypeCode, b);
    return b;
  };
  Bytes fiveIntoHeader = Record(ListAddressSet::kTypeCode, settest::ListForm({kA}));
  // Five bytes are left after a complete record, fewer than the 8 of a header. The reader must
  // refuse them even though the first record is good.
  fiveIntoHeader.insert(fiveIntoHeader.end(), {1, 2, 3, 4, 5});
  Bytes tooLong = Record(ListAddressSet::kTypeCode, settest::ListForm({kA}));
  // The size is little-endian, so byte 0 is its lowest. Raising it by one makes the record claim
  // one byte more than follows the header.
  tooLong[0] += 1;
  struct Case {
    const char* name;
    Bytes bytes;
    zorbel::status_t expected;
  };
  const Case cases[] = {
      {"nested to the limit", nested(int(kMaxValueSetNestingDepth)), zorbel::kOK},
      {"nested beyond the limit", nested(int(kMaxValueSetNestingDepth) + 2), zorbel::kBadData},
      {"ends 5 bytes into a record header", fiveIntoHeader, zorbel::kBadData},
      {"unknown type code", Record(zorbel::FourCC("zzzz"), {}), zorbel::kBadData},
      {"size beyond the data", tooLong, zorbel::kBadData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reads into a new set, so subsets taken in by one case cannot affect the next.
    MultiAddressSet set;
    EXPECT_EQ(set.Unflatten(c.bytes.data(), uint32(c.bytes.size())), c.expected);
    if (c.expected.IsOK()) {
      EXPECT_EQ(settest::Walk(set), std::vector<ControlPointAddress>{kA});
    }
  }
}

TEST(FilterAddressSetTest, ReadFormAndFilteredWalk) {
  // A filter set without a source acts as an empty set, and its first and last address are default
  // ones.
  FilterAddressSet fresh;
  EXPECT_EQ(fresh.GetSize(), 0u);
  EXPECT_EQ(fresh.GetFirstAddress(), ControlPointAddress());
  EXPECT_EQ(fresh.GetLastAddress(), ControlPointAddress());
  EXPECT_TRUE(settest::Walk(fresh).empty());

  // A filter set travels as a plain address list, so the bytes carry no filter. What is read back
  // passes every address it holds.
  const Bytes bytes = settest::ListForm({kA, kB, kC});
  const zorbel::Message archive = settest::MakeArchive(FilterAddressSet::kTypeCode, &bytes);
  ConstControlPointAddressSetRef read = ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(archive);
  ASSERT_NE(read(), nullptr);
  EXPECT_EQ(read()->GetSize(), 3u);
  EXPECT_EQ(settest::Walk(*read()), (std::vector<ControlPointAddress>{kA, kB, kC}));
  EXPECT_EQ(read()->GetFirstAddress(), kA);
  EXPECT_EQ(read()->GetLastAddress(), kC);
  EXPECT_EQ(settest::FlattenToBytes(*read()), bytes);
  // The checksum is the set's own type code plus that of its source, here the list that was read.
  EXPECT_EQ(read()->CalculateChecksum(), FilterAddressSet::kTypeCode + List({kA, kB, kC})()->CalculateChecksum());

  FilterAddressSet filtered(List({kA, kB, kC}),
                            ConstControlPointAddressFilterRef(new RejectFilter({kB, kC})));
  // Size, last address and written form all follow the filter, not the source. With kB and kC
  // rejected, the last address is kA although the source ends at kC, and only kA is written.
  EXPECT_EQ(filtered.GetSize(), 1u);
  EXPECT_EQ(settest::Walk(filtered), std::vector<ControlPointAddress>{kA});
  EXPECT_EQ(filtered.GetLastAddress(), kA);
  EXPECT_EQ(settest::FlattenToBytes(filtered), settest::ListForm({kA}));

  FilterAddressSet bad;
  const Bytes shortList = settest::ListForm({kA}, 2);
  EXPECT_EQ(bad.Unflatten(shortList.data(), uint32(shortList.size())), zorbel::kBadData);
  EXPECT_EQ(bad.GetSize(), 0u);  // unchanged
}

TEST(MultiValueSetTest, SizesLimitsAndRecords) {
  const ControlPointValue one(zorbel::int32(1)), two(zorbel::int32(2)), three(zorbel::int32(3));
  MultiValueSet empty;
  // Starts at a value that is not a possible answer here, so the 0 below shows that GetSize really
  // wrote to n.
  uint32 n = 99;
  EXPECT_EQ(empty.GetSize(n), zorbel::kOK);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(empty.CalculateChecksum(), MultiValueSet::kTypeCode);
  EXPECT_EQ(empty.FlattenedSize(), 0u);
  EXPECT_EQ(empty.Unflatten(nullptr, 0), zorbel::kOK);
  EXPECT_TRUE(WalkValues(empty).empty());

  MultiValueSet set;
  // Says 1 but could give 3; cannot tell its size; gives exactly what it says.
  ASSERT_EQ(set.GetSubsets().AddTail(ConstControlPointValueSetRef(new MisreportingValueSet({one, two, three}, zorbel::kOK, 1))), zorbel::kOK);
  ASSERT_EQ(set.GetSubsets().AddTail(ConstControlPointValueSetRef(new MisreportingValueSet({two, three}, zorbel::kBadObject, 0))), zorbel::kOK);
  ASSERT_EQ(set.GetSubsets().AddTail(ConstControlPointValueSetRef(new testsets::TestValueSet({three}))), zorbel::kOK);
  // The first subset is cut off at its stated size and gives 1 of its 3 values. The second, whose
  // size call fails, is walked until it answers null and gives 2. The last gives 1, so four values
  // come out.
  EXPECT_EQ(WalkValues(set), (std::vector<ControlPointValue>{one, two, three, three}));
  // One subset that cannot tell its size makes the total fail with that subset's status, although
  // the walk above still works.
  EXPECT_EQ(set.GetSize(n), zorbel::kBadObject);

  MultiValueSet sized;
  // No values are needed as only the sizes are summed. As with addresses, 0xFFFFFFF0 + 0x20 stops
  // at 0xFFFFFFFF rather than wrapping to 0x10, and the status stays kOK.
  ASSERT_EQ(sized.GetSubsets().AddTail(ConstControlPointValueSetRef(new MisreportingValueSet({}, zorbel::kOK, 0xFFFFFFF0u))), zorbel::kOK);
  ASSERT_EQ(sized.GetSubsets().AddTail(ConstControlPointValueSetRef(new MisreportingValueSet({}, zorbel::kOK, 0x20))), zorbel::kOK);
  EXPECT_EQ(sized.GetSize(n), zorbel::kOK);
  EXPECT_EQ(n, 0xFFFFFFFFu);

  // The record: size, code, bytes; a table value set's code is written as the list's.
  class TableLike : public testsets::TestValueSet {
   public:
    using TestValueSet::TestValueSet;
    uint32 TypeCode() const override { return MultiValueSet::kTableValueSetTypeCode; }
  };
  MultiValueSet tables;
  testsets::TestValueSet* plain = new TableLike({one});
  ASSERT_EQ(tables.GetSubsets().AddTail(ConstControlPointValueSetRef(plain)), zorbel::kOK);
  const Bytes bytes = settest::FlattenToBytes(tables);
  // One record: 8 header bytes and then the subset's own bytes, here a single value.
  ASSERT_EQ(bytes.size(), 8 + one.FlattenedSize());
  EXPECT_EQ(bytes[0], zorbel::uint8(one.FlattenedSize()));
  Bytes listCode;
  PutLE32(listCode, kListValueSetTypeCode);
  EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 8), listCode);
}

TEST(MultiValueSetTest, ReaderRefusals) {
  // Four size bytes and one byte of the type code, 3 short of a whole header.
  Bytes five = {0, 0, 0, 0, 1};
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The table value set code is refused on reading. The writer replaces it with the list's code,
  // so a multi value set does not produce such a record itself.
  const Case cases[] = {
      {"ends 5 bytes into a record header", five},
      {"unknown type code", Record(zorbel::FourCC("zzzz"), {})},
      {"a table value set record", Record(MultiValueSet::kTableValueSetTypeCode, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MultiValueSet set;
    EXPECT_EQ(set.Unflatten(c.bytes.data(), uint32(c.bytes.size())), zorbel::kBadData);
  }
}

TEST(ValueSetNestingTest, MultiAndNegateRefuseBeyondTheDepthLimit) {
  // Readers already this deep (as inside nested sets) refuse one more level.
  std::vector<std::unique_ptr<zorbel::NestCountGuard>> levels;
  for (uint32 i = 0; i < kMaxValueSetNestingDepth; i++)
    levels.emplace_back(new zorbel::NestCountGuard(GetValueSetReadingDepth()));
  MultiValueSet multi;
  // Empty input reads without error at a lower depth, so this refusal comes from the depth alone
  // and not from the data.
  EXPECT_EQ(multi.Unflatten(nullptr, 0), zorbel::kBadData);
  // The bytes name a type code the library knows, so that the negate set's refusal is not about an
  // unknown inner type.
  Bytes code;
  PutLE32(code, MultiValueSet::kTypeCode);
  NegateValueSet negate;
  EXPECT_EQ(negate.Unflatten(code.data(), uint32(code.size())), zorbel::kBadData);
  // Dropping one guard leaves room for exactly one more level, and the same read now succeeds.
  levels.pop_back();
  EXPECT_EQ(multi.Unflatten(nullptr, 0), zorbel::kOK);
}

TEST(NegateValueSetTest, NegatesNumbersAndPassesOthers) {
  // A float, an integer and a point change sign, the point in both coordinates. A bool has no
  // negative and has to come through unchanged.
  const std::vector<ControlPointValue> in = {ControlPointValue(2.5f), ControlPointValue(zorbel::int32(-3)),
                                             ControlPointValue(true), ControlPointValue(zorbel::Point(1.0f, -2.0f))};
  const std::vector<ControlPointValue> out = {ControlPointValue(-2.5f), ControlPointValue(zorbel::int32(3)),
                                              ControlPointValue(true), ControlPointValue(zorbel::Point(-1.0f, 2.0f))};
  ConstControlPointValueSetRef inner(new testsets::TestValueSet(in));
  NegateValueSet set(inner);
  uint32 n = 0;
  EXPECT_EQ(set.GetSize(n), zorbel::kOK);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(WalkValues(set), out);
  EXPECT_EQ(set.CalculateChecksum(), NegateValueSet::kTypeCode + inner()->CalculateChecksum());
  const Bytes bytes = settest::FlattenToBytes(set);
  // The form is the inner set's 4 byte type code followed by its bytes. Unlike a multi set's
  // record it has no size field, because the inner set takes all that remains.
  ASSERT_EQ(bytes.size(), 4 + inner()->FlattenedSize());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), Bytes({'1', 's', 'v', 't'}));

  NegateValueSet none;
  // Without an inner set there is no type code to write either, so the form is empty rather than 4
  // bytes long.
  EXPECT_EQ(none.FlattenedSize(), 0u);
  EXPECT_EQ(none.GetSize(n), zorbel::kOK);
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(WalkValues(none).empty());
}

TEST(NegateValueSetTest, ReaderRefusalsKeepTheInnerSet) {
  ConstControlPointValueSetRef inner(new testsets::TestValueSet({ControlPointValue(zorbel::int32(7))}));
  struct Case {
    const char* name;
    Bytes bytes;
    zorbel::status_t expected;
  };
  Bytes unknown;
  PutLE32(unknown, zorbel::FourCC("zzzz"));
  // Three bytes are too short for the 4 byte type code and count as bad data. A complete but
  // unknown code gives kTypeMismatch here, where the multi sets answer kBadData for one.
  const Case cases[] = {
      {"3 bytes", {1, 2, 3}, zorbel::kBadData},
      {"unknown inner type code", unknown, zorbel::kTypeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NegateValueSet set(inner);
    EXPECT_EQ(set.Unflatten(c.bytes.data(), uint32(c.bytes.size())), c.expected);
    // Compares pointers, so the set must still hold the very same inner object after the failed
    // read, not an equal copy.
    EXPECT_EQ(set.GetInnerSet()(), inner());
  }
}

namespace {

ConstControlPointValueSetRef Values(std::initializer_list<ControlPointValue> values) {
  ListValueSet* set = new ListValueSet();
  for (const auto& v : values) EXPECT_EQ(set->GetValueList().AddTail(v), zorbel::kOK);
  return ConstControlPointValueSetRef(set);
}

// Ten times an integer value; the address itself in place of an unset one; ends the walk at kD.
class TimesTenFunction : public IControlPointValueFunction {
 public:
  // v comes in holding the value paired with the address and is also where the result goes, so the
  // returned pointer refers to the caller's storage. A 2 comes back as 20. Null tells the walk to
  // stop, not to skip this address.
  const ControlPointValue* GetValueForAddress(const ControlPointAddress& a, ControlPointValue& v) const override {
    if (a == kD) return nullptr;
    v = (v.GetType() == CPV_TYPE_UNSET) ? ControlPointValue(a) : ControlPointValue(v.GetInt32() * 10);
    return &v;
  }
};

ControlPointValue I(zorbel::int32 i) { return ControlPointValue(i); }

}  // namespace

TEST(FilterValueSetTest, ReadFromTheListFormActsAsThatList) {
  using valuetest::Cat;
  using valuetest::Flat;
  using valuetest::LE32;
  const ControlPointValue p(1.5f), q("q");
  // After the two words of -1 comes the count 3. The byte 0x80 takes the place of a value and
  // stands for the one before it, so three entries are read as p, p, q from only two written
  // values.
  const Bytes bytes = Cat({LE32(0xFFFFFFFF), LE32(0xFFFFFFFF), LE32(3), Flat(p), 0x80, Flat(q)});
  FilterValueSet set;
  ASSERT_EQ(set.Unflatten(bytes.data(), uint32(bytes.size())), zorbel::kOK);
  uint32 n = 0;
  EXPECT_EQ(set.GetSize(n), zorbel::kOK);
  EXPECT_EQ(n, 3u);
  // Asks for two values more than the list holds; the walk goes on repeating q instead of ending.
  EXPECT_EQ(valuetest::Take(set, 5), (std::vector<ControlPointValue>{p, p, q, q, q}));
  EXPECT_EQ(settest::FlattenToBytes(set), bytes);
  ASSERT_NE(set.GetValueSet()(), nullptr);
  EXPECT_NE(set.GetValueSet()()->GetManager(), nullptr);  // a pooled list set
  EXPECT_EQ(set.CalculateChecksum(), FilterValueSet::kTypeCode + set.GetValueSet()()->CalculateChecksum());

  // A list that does not read leaves the set as it was.
  const IControlPointValueSet* before = set.GetValueSet()();
  // Here 0x80 is the first entry, so there is no earlier value for it to repeat and the list must
  // be refused.
  const Bytes repeatFirst = Cat({LE32(0xFFFFFFFF), LE32(0xFFFFFFFF), LE32(2), 0x80});
  EXPECT_EQ(set.Unflatten(repeatFirst.data(), uint32(repeatFirst.size())), zorbel::kBadData);
  EXPECT_EQ(set.GetValueSet()(), before);

  // Neither an address set nor a value set: no size, no values, an empty list form.
  FilterValueSet none;
  EXPECT_EQ(none.GetSize(n), zorbel::kBadObject);
  EXPECT_TRUE(WalkValues(none).empty());
  EXPECT_EQ(settest::FlattenToBytes(none), Cat({LE32(0xFFFFFFFF), LE32(0xFFFFFFFF), LE32(0)}));
}

TEST(FilterValueSetTest, PairsInStepFilterAndFunction) {
  const ConstControlPointAddressSetRef abcd = List({kA, kB, kC, kD});
  const ConstControlPointValueSetRef four = Values({I(1), I(2), I(3), I(4)});
  const ConstControlPointValueFunctionRef timesTen(new TimesTenFunction());
  struct Case {
    const char* name;
    ConstControlPointAddressSetRef addresses;
    ConstControlPointValueSetRef values;
    std::optional<std::vector<ControlPointAddress>> rejected;  // none: no filter
    ConstControlPointValueFunctionRef function;
    std::vector<ControlPointValue> expected;
    uint32 size;
  };
  // Addresses and values advance together, so a rejected address uses up its value: without kB,
  // the 2 is lost and 1, 3, 4 remain. In the null case, kB is dropped, kA and kC give 10 and 30,
  // and kD ends the walk, so the size is 2. Without addresses the function is not applied, the
  // size is the list's own 2, and the third expected value is the repeated 6.
  const Case cases[] = {
      {"no filter", abcd, four, std::nullopt, {}, {I(1), I(2), I(3), I(4)}, 4},
      {"the last two rejected", abcd, four, std::vector<ControlPointAddress>{kC, kD}, {}, {I(1), I(2)}, 2},
      {"a middle one rejected drops its value", abcd, four, std::vector<ControlPointAddress>{kB}, {}, {I(1), I(3), I(4)}, 3},
      {"all rejected", abcd, four, std::vector<ControlPointAddress>{kA, kB, kC, kD}, {}, {}, 0},
      {"one value serves every address", abcd, Values({I(7)}), std::nullopt, {}, {I(7), I(7), I(7), I(7)}, 4},
      {"function over the pairs", List({kA, kB, kC}), four, std::nullopt, timesTen, {I(10), I(20), I(30)}, 3},
      {"function without values", List({kA, kB}), {}, std::nullopt, timesTen, {ControlPointValue(kA), ControlPointValue(kB)}, 2},
      {"function answering null ends the walk", abcd, four, std::vector<ControlPointAddress>{kB}, timesTen, {I(10), I(30)}, 2},
      {"no addresses: the values unchanged", {}, Values({I(5), I(6)}), std::nullopt, timesTen, {I(5), I(6), I(6)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No rejected list means a null filter, which passes every address. That differs from a filter
    // with an empty list, which is still an object to be called.
    const ConstControlPointAddressFilterRef filter(c.rejected ? new RejectFilter(*c.rejected) : nullptr);
    const FilterValueSet set(c.addresses, c.values, filter, c.function);
    // A walk bound by addresses shows its end; one without them repeats the list's last value.
    EXPECT_EQ(WalkValues(set, c.addresses() ? c.expected.size() + 1 : c.expected.size()), c.expected);
    uint32 n = 0;
    EXPECT_EQ(set.GetSize(n), zorbel::kOK);
    EXPECT_EQ(n, c.size);
  }

  // What travels is what the walk gives, as a list any list value set reads.
  const FilterValueSet lastTwoRejected(abcd, four, ConstControlPointAddressFilterRef(new RejectFilter({kC, kD})));
  const Bytes bytes = settest::FlattenToBytes(lastTwoRejected);
  ListValueSet back;
  ASSERT_EQ(back.Unflatten(bytes.data(), uint32(bytes.size())), zorbel::kOK);
  EXPECT_EQ(valuetest::ToVector(back.GetValueList()), (std::vector<ControlPointValue>{I(1), I(2)}));
  // Both are -1, as in the list form above: the written list holds just the values of the walk,
  // with no repeat index or reported size of its own.
  EXPECT_EQ(back.GetRepeatIndex(), -1);
  EXPECT_EQ(back.GetReportedSize(), -1);
  // The sum covers the type code and both sources and has no term for the filter, so rejecting kC
  // and kD does not change it.
  EXPECT_EQ(lastTwoRejected.CalculateChecksum(),
            FilterValueSet::kTypeCode + abcd()->CalculateChecksum() + four()->CalculateChecksum());

  // A clone goes on from the same pair, independently of the original.
  const FilterValueSet middleRejected(abcd, four, ConstControlPointAddressFilterRef(new RejectFilter({kB})));
  // Returns a copy, since the pointer may refer to storage that the walk's next step overwrites.
  // The end of the walk becomes nullopt, so it can be compared like a value.
  auto next = [](ControlPointValueSetIteratorRef& walk) {
    const ControlPointValue* v = walk()->GetNext();
    return v ? std::optional<ControlPointValue>(*v) : std::nullopt;
  };
  ControlPointValueSetIteratorRef it;
  ASSERT_EQ(middleRejected.GetIterator(it), zorbel::kOK);
  EXPECT_EQ(next(it), I(1));
  // Cloned after the first pair, just before the rejected kB. The original is run to its end
  // before the clone takes a step, so a shared position would leave the clone with nothing.
  ControlPointValueSetIteratorRef clone = it()->Clone();
  ASSERT_NE(clone(), nullptr);
  EXPECT_EQ(next(it), I(3));
  EXPECT_EQ(next(it), I(4));
  EXPECT_EQ(next(it), std::nullopt);
  EXPECT_EQ(next(clone), I(3));
  EXPECT_EQ(next(clone), I(4));
}

// ---------------------------------------------------------------------------------------------
// Clones of the pooled walks, and their return to the pools

namespace {

// Counts the T objects currently taken from their pool: all nodes of all slabs less the spare
// ones. Growth by a slab raises both parts equally, so the result changes only with objects taken
// or returned.
template <class T>
uint32 InUse() {
  zorbel::ObjectPool<T>& pool = T::GetPool();
  return pool.GetNumSlabs() * zorbel::ObjectPool<T>::kNodesPerSlab - pool.GetNumSpareObjects();
}

// The iterators out of every pool these walks use.
std::vector<uint32> AllInUse() {
  // Each pool keeps its own place in the vector, so a failed comparison shows which iterator type
  // was not returned, and a surplus in one cannot hide a shortage in another.
  return {InUse<FilterAddressSetIteratorImplementation>(), InUse<FilterValueSetIteratorImplementation>(),
          InUse<ListAddressSetIteratorImplementation>(),   InUse<ListValueSetIteratorImplementation>(),
          InUse<MultiAddressSetIteratorImplementation>(),  InUse<MultiValueSetIteratorImplementation>(),
          InUse<NegateValueSetIteratorImplementation>()};
}

// A list value set: past its end it repeats its last value, so only a walk that keeps its limit
// stops on time.
ConstControlPointValueSetRef Values(std::initializer_list<zorbel::int32> values) {
  // An int literal converts more directly to zorbel::int32 than to ControlPointValue, so a call
  // such as Values({1, 2}) picks this overload over the earlier one.
  ListValueSet* set = new ListValueSet();
  for (zorbel::int32 v : values) EXPECT_EQ(set->GetValueList().AddTail(ControlPointValue(v)), zorbel::kOK);
  return ConstControlPointValueSetRef(set);
}

// A MultiAddressSet or MultiValueSet over subsets.
template <class MultiSet, class SubsetRef>
SubsetRef MultiOf(std::initializer_list<SubsetRef> subsets) {
  // Only the set class has to be named by the caller; the ref type is deduced from the list. Null
  // refs may be among the subsets and are added like the others.
  MultiSet* set = new MultiSet();
  for (const auto& s : subsets) EXPECT_EQ(set->GetSubsets().AddTail(s), zorbel::kOK);
  return SubsetRef(set);
}

// At most limit items of walk; one past the expected shows a walk that does not end.
template <class Ref>
auto Rest(Ref& walk, size_t limit) {
  // The item type is taken from what GetNext returns, so one helper serves addresses and values.
  // The pointer is removed first, because the const belongs to the type it points to.
  std::vector<std::remove_cv_t<std::remove_pointer_t<decltype(walk()->GetNext())>>> out;
  while (out.size() < limit) {
    const auto* item = walk()->GetNext();
    if (item == nullptr) break;
    out.push_back(*item);
  }
  return out;
}

// Clones a walk of set after each number of steps; the original and the clone both give the rest.
template <class SetRef, class Item>
void CheckClonesAtEveryStep(const SetRef& set, const std::vector<Item>& expected) {
  // The last turn, with steps equal to the full count, clones a walk that has given its last item
  // but has not yet answered null.
  for (size_t steps = 0; steps <= expected.size(); steps++) {
    SCOPED_TRACE(steps);
    // The call inside decltype is not executed; it only supplies the type of the iterator ref,
    // which differs between address and value sets.
    decltype(set()->CreateIteratorImplementation()) walk;
    ASSERT_EQ(set()->GetIterator(walk), zorbel::kOK);
    for (size_t i = 0; i < steps; i++) ASSERT_NE(walk()->GetNext(), nullptr);
    auto clone = walk()->Clone();
    ASSERT_NE(clone(), nullptr);
    const std::vector<Item> rest(expected.begin() + long(steps), expected.end());
    // The original is drained first, so any state it shared with the clone would show up as items
    // missing from the clone's rest.
    EXPECT_EQ(Rest(walk, rest.size() + 1), rest);
    EXPECT_EQ(Rest(clone, rest.size() + 1), rest);
  }
}

}  // namespace

TEST(PooledSetIteratorTest, AddressClonesGoOnFromTheirPointAndReturnToThePools) {
  // The pools outlive a single test, so the counts are compared with this starting point and not
  // with zero. The block below ends before the second count, so that the cases and the sets they
  // hold are released by then.
  const std::vector<uint32> before = AllInUse();
  {
    struct Case {
      const char* name;
      ConstControlPointAddressSetRef set;
      std::vector<ControlPointAddress> expected;
    };
    const ConstControlPointAddressFilterRef rejectB(new RejectFilter({kB}));
    auto filtered = [&](const ConstControlPointAddressSetRef& source) {
      return ConstControlPointAddressSetRef(new FilterAddressSet(source, rejectB));
    };
    // The filter over a multi set has walks inside walks: its clone must also carry the multi
    // set's position and that of the open list. Passing from kA to kC there crosses a subset
    // border and skips kB on the way.
    const Case cases[] = {
        {"filter", filtered(List({kA, kB, kC})), {kA, kC}},
        {"filter without source", filtered(ConstControlPointAddressSetRef()), {}},
        // A null subset and an empty one are passed over; a clone at a subset's end opens the next.
        {"multi", MultiOf<MultiAddressSet>({List({kA, kB}), ConstControlPointAddressSetRef(), List({}), List({kC})}),
         {kA, kB, kC}},
        {"filter over multi", filtered(MultiOf<MultiAddressSet>({List({kA}), List({kB, kC})})), {kA, kC}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      CheckClonesAtEveryStep(c.set, c.expected);
    }
  }
  EXPECT_EQ(AllInUse(), before);
}

TEST(PooledSetIteratorTest, ValueClonesKeepLimitsAndNegationAndReturnToThePools) {
  const ControlPointValue one(zorbel::int32(1)), two(zorbel::int32(2)), three(zorbel::int32(3));
  const ControlPointValue minusOne(zorbel::int32(-1)), minusTwo(zorbel::int32(-2)), minusThree(zorbel::int32(-3));
  const std::vector<uint32> before = AllInUse();
  {
    struct Case {
      const char* name;
      ConstControlPointValueSetRef set;
      std::vector<ControlPointValue> expected;
    };
    auto negated = [](const ConstControlPointValueSetRef& inner) {
      return ConstControlPointValueSetRef(new NegateValueSet(inner));
    };
    // In the first case, a clone made after one step must have one value left of the subset's two.
    // Started again with the full limit of 2, it would give 2, 2 and then 3. The negated multi set
    // checks the same limits through one more layer of cloning.
    const Case cases[] = {
        // Each list is cut off at its size: a clone that lost the count would repeat a value.
        {"multi", MultiOf<MultiValueSet>({Values({1, 2}), ConstControlPointValueSetRef(), Values({3})}),
         {one, two, three}},
        {"negate", negated(ConstControlPointValueSetRef(new testsets::TestValueSet({one, two}))), {minusOne, minusTwo}},
        {"negate without inner", negated(ConstControlPointValueSetRef()), {}},
        {"negate over multi", negated(MultiOf<MultiValueSet>({Values({1}), Values({2, 3})})),
         {minusOne, minusTwo, minusThree}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      CheckClonesAtEveryStep(c.set, c.expected);
    }
  }
  EXPECT_EQ(AllInUse(), before);
}
