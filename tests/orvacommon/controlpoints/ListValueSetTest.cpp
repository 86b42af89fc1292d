// The list value set: byte form, iteration with repeat index and reported size, text, checksum,
// and the runs of copies a list read from bytes keeps.
#include <gtest/gtest.h>

#include "ValueSetTestSupport.h"
#include "controlpoints/sets/ListValueSet.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;
using namespace valuetest;
using zorbel::int32;
using zorbel::uint32;

namespace {

// Three different values, so a walk shows by its letters which list entry each step came from.
const CPV P(1.0f), Q(2.0f), R(3.0f);

// The defaults -1 and -1 are those of a default-constructed set: repeat the last value, and no
// limit on the size. Values are added one by one to the plain list, so a set built here holds
// every copy separately, unlike one read from bytes.
ListValueSet MakeSet(std::initializer_list<CPV> values, int32 repeat = -1, int32 reported = -1) {
  ListValueSet set;
  for (const CPV& v : values) EXPECT_EQ(set.GetValueList().AddTail(v), zorbel::kOK);
  set.SetRepeatIndex(repeat);
  set.SetReportedSize(reported);
  return set;
}

}  // namespace

TEST(ListValueSetTest, EmptySetIsTwelveBytes) {
  const ListValueSet empty;
  const Bytes b = settest::FlattenToBytes(empty);
  // Repeat index -1, reported size -1, then a count of 0, each in 4 bytes.
  EXPECT_EQ(b, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  // The target starts with a value and other field values, so the checks show that reading
  // replaced all three.
  ListValueSet back = MakeSet({P}, 3, 4);
  ASSERT_EQ(back.Unflatten(b.data(), uint32(b.size())), zorbel::kOK);
  EXPECT_TRUE(back.GetValueList().IsEmpty());
  EXPECT_EQ(back.GetRepeatIndex(), -1);
  EXPECT_EQ(back.GetReportedSize(), -1);

  // Fewer than 8 bytes also restore the default set.
  back = MakeSet({P}, 3, 4);
  // Seven bytes cannot hold both header fields. This succeeds and resets the set, unlike data that
  // breaks off later.
  ASSERT_EQ(back.Unflatten(b.data(), 7), zorbel::kOK);
  EXPECT_TRUE(back.GetValueList().IsEmpty());
  EXPECT_EQ(back.GetRepeatIndex(), -1);
  EXPECT_EQ(back.GetReportedSize(), -1);
}

TEST(ListValueSetTest, IterationFollowsRepeatIndexAndReportedSize) {
  struct Case {
    const char* name;
    ListValueSet set;
    std::vector<CPV> expected;  // the first 7 values (fewer when the walk ends)
  };
  // After the last value the walk goes on at the repeat index. Negative indices count from the
  // end, so for three values -1 is R and -3 is P. Indices outside the list are clamped: 7 acts as
  // the last entry, -9 as the first. The reported size limits the walk if it is not negative: size
  // 5 with repeat 0 gives P, Q, R, P, Q. An empty list gives nothing, whatever size it reports.
  const Case cases[] = {
      {"one value, defaults", MakeSet({P}), {P, P, P, P, P, P, P}},
      {"repeat -1", MakeSet({P, Q, R}), {P, Q, R, R, R, R, R}},
      {"repeat 0", MakeSet({P, Q, R}, 0), {P, Q, R, P, Q, R, P}},
      {"repeat -3", MakeSet({P, Q, R}, -3), {P, Q, R, P, Q, R, P}},
      {"repeat 1", MakeSet({P, Q, R}, 1), {P, Q, R, Q, R, Q, R}},
      {"repeat 7 (past the end)", MakeSet({P, Q, R}, 7), {P, Q, R, R, R, R, R}},
      {"repeat -9 (before the start)", MakeSet({P, Q, R}, -9), {P, Q, R, P, Q, R, P}},
      {"reported size 2", MakeSet({P, Q, R}, -1, 2), {P, Q}},
      {"reported size 5", MakeSet({P, Q, R}, 0, 5), {P, Q, R, P, Q}},
      {"reported size 0", MakeSet({P, Q, R}, -1, 0), {}},
      {"empty list", MakeSet({}, 0, 5), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Most of these walks have no end, so only a fixed number of values is taken.
    EXPECT_EQ(Take(c.set, 7), c.expected);
  }

  // A clone goes on from the same place.
  const ListValueSet set = MakeSet({P, Q, R}, 0, 5);
  ControlPointValueSetIteratorRef it;
  ASSERT_EQ(set.GetIterator(it), zorbel::kOK);
  EXPECT_EQ(*it()->GetNext(), P);
  EXPECT_EQ(*it()->GetNext(), Q);
  // Two of the five reported values are used up here, and the clone has to take over that count as
  // well as the place in the list.
  ControlPointValueSetIteratorRef copy = it()->Clone();
  // Pointers are used so that the loop advances the two iterators themselves. Each gives R, goes
  // round to P and Q, and ends after five values in all.
  for (ControlPointValueSetIteratorRef* i : {&it, &copy}) {
    EXPECT_EQ(*(*i)()->GetNext(), R);
    EXPECT_EQ(*(*i)()->GetNext(), P);
    EXPECT_EQ(*(*i)()->GetNext(), Q);
    EXPECT_EQ((*i)()->GetNext(), nullptr);
  }
}

TEST(ListValueSetTest, ReportedSizeTravelsInTheHeader) {
  struct Case {
    const char* name;
    ListValueSet set;
    uint32 size;
  };
  // The reported size wins over the list length if it is not negative; with -1 the size is the
  // length of the list.
  const Case cases[] = {
      {"above the list length", MakeSet({P}, -1, 5), 5},
      // Below the list length the whole list is still written, so the reader accepts it.
      {"below the list length", MakeSet({P, Q, R}, 0, 1), 1},
      {"zero", MakeSet({P, Q}, -1, 0), 0},
      {"unlimited", MakeSet({P, Q}, -1, -1), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A start value that no row expects, so a call that succeeds without writing the size is
    // noticed.
    uint32 size = 99;
    ASSERT_EQ(c.set.GetSize(size), zorbel::kOK);
    EXPECT_EQ(size, c.size);
    const Bytes b = settest::FlattenToBytes(c.set);
    const uint32 length = c.set.GetValueList().GetNumItems();
    // The next check reads up to byte 12, so a shorter buffer has to stop the test here.
    ASSERT_GE(b.size(), 12u);
    // Bytes 4 to 7 hold the reported size as it was set and bytes 8 to 11 the true list length.
    // For the second row these are 1 and 3; a reported size of -1 is written as 0xFFFFFFFF.
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 12), Cat({LE32(uint32(c.set.GetReportedSize())), LE32(length)}));
    ListValueSet back;
    ASSERT_EQ(back.Unflatten(b.data(), uint32(b.size())), zorbel::kOK);
    EXPECT_EQ(ToVector(back.GetValueList()), ToVector(c.set.GetValueList()));
    EXPECT_EQ(back.GetRepeatIndex(), c.set.GetRepeatIndex());
    EXPECT_EQ(back.GetReportedSize(), c.set.GetReportedSize());
    EXPECT_EQ(back.CalculateChecksum(), c.set.CalculateChecksum());
    // The flattening flag is cleared again afterwards.
    ASSERT_EQ(c.set.GetSize(size), zorbel::kOK);
    EXPECT_EQ(size, c.size);
  }
}

TEST(ListValueSetTest, FailedReadKeepsTheFields) {
  ListValueSet set;
  // Repeat index 2, reported size 9 and a count of 3, but the only byte after them is a repeat
  // byte with no value before it to copy.
  const Bytes b = Cat({LE32(2), LE32(9), LE32(3), 0x80});
  EXPECT_EQ(set.Unflatten(b.data(), uint32(b.size())), zorbel::kBadData);
  // The header fields are stored before the values are read and are not rolled back when the
  // values fail.
  EXPECT_EQ(set.GetRepeatIndex(), 2);
  EXPECT_EQ(set.GetReportedSize(), 9);
}

TEST(ListValueSetTest, TextForm) {
  // The numbers in brackets are the repeat index and the reported size.
  EXPECT_STREQ(MakeSet({}).ToString().GetChars(), "ListValueSet(-1,-1): []");
  const std::string expected = std::string("ListValueSet(2,-1): [sub0={") + P.ToString().GetChars() + "} sub1={" +
                               Q.ToString().GetChars() + "}]";
  EXPECT_EQ(std::string(MakeSet({P, Q}, 2).ToString().GetChars()), expected);
  // A value whose payload is a list value set prints it nested.
  ControlPointValueSetRef inner(new ListValueSet(P));
  EXPECT_EQ(std::string(CPV(inner).ToString().GetChars()),
            std::string("value(v)=ListValueSet(-1,-1): [sub0={") + P.ToString().GetChars() + "}]");
}

TEST(ListValueSetTest, ChecksumCoversFieldsNotOrder) {
  const uint32 base = MakeSet({P, Q}).CalculateChecksum();
  EXPECT_EQ(MakeSet({Q, P}).CalculateChecksum(), base);
  // Repeat index and reported size are summed in with the values, so changing either one changes
  // the checksum.
  EXPECT_NE(MakeSet({P, Q}, 0).CalculateChecksum(), base);
  EXPECT_NE(MakeSet({P, Q}, -1, 2).CalculateChecksum(), base);
  // An empty set adds only its two fields to the type code, and each of them is -1.
  EXPECT_EQ(MakeSet({}).CalculateChecksum(), ListValueSet::kTypeCode - 2);
}

TEST(ListValueSetTest, AssignmentCopiesAndEmptyFreesStorage) {
  ListValueSet big = MakeSet({P, Q, R, P, Q}, 1, 4);
  ListValueSet copy;
  copy = big;
  EXPECT_EQ(ToVector(copy.GetValueList()), ToVector(big.GetValueList()));
  EXPECT_EQ(copy.GetRepeatIndex(), 1);
  EXPECT_EQ(copy.GetReportedSize(), 4);
  // More than three slots means the values have left the queue's inline storage.
  EXPECT_GT(copy.GetValueList().GetNumAllocatedItemSlots(), 3u);
  // Assigning a default set has to release the heap array and also bring back both default fields.
  copy = ListValueSet();
  EXPECT_TRUE(copy.GetValueList().IsEmpty());
  EXPECT_LE(copy.GetValueList().GetNumAllocatedItemSlots(), 3u);  // no heap array any more
  EXPECT_EQ(copy.GetRepeatIndex(), -1);
}

// A list read with repeat bytes keeps its copies as runs: every use sees the list the copies make.
TEST(ListValueSetTest, AListReadWithRunsIsTheListItsCopiesMake) {
  // Eight values in four runs: three P, one Q, two R, two P. P comes back later, so runs have to
  // be told apart by place and not by value.
  const std::vector<CPV> spread = {P, P, P, Q, R, R, P, P};
  struct Case {
    const char* name;
    int32 repeat, reported;
  };
  // The rows put the repeat index at the start, inside the first run and near the end, and the
  // reported size both below and above the eight values.
  const Case cases[] = {{"defaults", -1, -1},  {"repeat 0", 0, -1},  {"repeat 1, inside a run", 1, -1},
                        {"repeat -2", -2, 20}, {"reported 5", 1, 5}, {"reported above", 2, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The set filled by hand holds eight separate values and is the reference for everything asked
    // of the set read from bytes.
    ListValueSet byHand;
    for (const CPV& v : spread) ASSERT_EQ(byHand.GetValueList().AddTail(v), zorbel::kOK);
    byHand.SetRepeatIndex(c.repeat);
    byHand.SetReportedSize(c.reported);
    const Bytes b = settest::FlattenToBytes(byHand);
    // A byte with the high bit set repeats the value before it, and its low seven bits plus one
    // give the number of further copies. 0x81 adds two P to the first one; 0x80 adds one.
    ASSERT_EQ(b, Cat({LE32(uint32(c.repeat)), LE32(uint32(c.reported)), LE32(8), Flat(P), 0x81, Flat(Q), Flat(R), 0x80,
                      Flat(P), 0x80}));
    ListValueSet read;
    ASSERT_EQ(read.Unflatten(b.data(), uint32(b.size())), zorbel::kOK);

    uint32 a = 0, e = 0;
    ASSERT_EQ(read.GetSize(a), zorbel::kOK);
    ASSERT_EQ(byHand.GetSize(e), zorbel::kOK);
    EXPECT_EQ(a, e);
    EXPECT_EQ(read.CalculateChecksum(), byHand.CalculateChecksum());
    // 25 values go well past the eight in the list, so the jump back to the repeat index is walked
    // too, including one that lands inside a run.
    EXPECT_EQ(Take(read, 25), Take(byHand, 25));
    // Writing the set again gives the same bytes, so the runs survive a round trip.
    EXPECT_EQ(settest::FlattenToBytes(read), b);
    EXPECT_EQ(read.ToString(), byHand.ToString());
    // GetValueAt() looks at the list alone: index 8 is past its end and gives null, although a
    // walk would go on from the repeat index.
    for (uint32 i = 0; i <= 8; i++) {
      const CPV* v = read.GetValueAt(i);
      ASSERT_EQ(v == nullptr, i == 8) << i;
      if (v) {
        EXPECT_EQ(*v, spread[i]) << i;
      }
    }
    // Skips land where as many steps would, also inside a run.
    for (uint32 skip : {1u, 2u, 4u, 6u, 9u, 17u}) {
      ControlPointValueSetIteratorRef x, y;
      ASSERT_EQ(read.GetIterator(x), zorbel::kOK);
      ASSERT_EQ(byHand.GetIterator(y), zorbel::kOK);
      // Skip() returns how many values it passed. With a reported size of 5 the longer skips run
      // into the end, and both sets have to return the same count there.
      EXPECT_EQ(x()->Skip(skip), y()->Skip(skip)) << skip;
      const CPV* vx = x()->GetNext();
      const CPV* vy = y()->GetNext();
      // Both have to be at the end or neither, which also makes the null check of one pointer
      // enough for both.
      ASSERT_EQ(vx == nullptr, vy == nullptr) << skip;
      if (vx) {
        EXPECT_EQ(*vx, *vy) << skip;
      }
    }
    // Asking for the list itself makes the copies.
    EXPECT_EQ(ToVector(read.GetValueList()), spread);
    // The checksum is now taken over separate copies and has to equal the one taken over runs.
    EXPECT_EQ(read.CalculateChecksum(), byHand.CalculateChecksum());
    EXPECT_EQ(Take(read, 25), Take(byHand, 25));
    // A copy of a set with runs has them too.
    ASSERT_EQ(read.Unflatten(b.data(), uint32(b.size())), zorbel::kOK);
    // GetValueList() has just turned the runs into copies, so the bytes were read once more to
    // have runs to copy.
    ListValueSet copied(read), assigned;
    assigned = read;
    EXPECT_EQ(Take(copied, 25), Take(byHand, 25));
    EXPECT_EQ(Take(assigned, 25), Take(byHand, 25));
  }
}

// 7,680,001 values in 60 KB: read, walked, skipped, summed and written again at the cost of the
// bytes (it once took 368 MB and seconds to read).
TEST(ListValueSetTest, ALongRunCostsItsBytes) {
  // Each 0xFF byte stands for 127 + 1 = 128 further copies, so 60000 of them give 7,680,000.
  const uint32 copies = 128 * 60000;
  // The count covers Q, the P written out and its copies, hence the + 2.
  const Bytes b = Cat({LE32(0), LE32(0xFFFFFFFF), LE32(copies + 2), Flat(Q), Flat(P), Bytes(60000, 0xFF)});
  ListValueSet set;
  // Placed after the input is built and before the read, so everything the set does from here on
  // runs under the limit. The last check shows that no block of that size was asked for.
  testsupport::ScopedAllocationFailure noLargeBlocks(1024 * 1024, ~size_t(0));
  ASSERT_EQ(set.Unflatten(b.data(), uint32(b.size())), zorbel::kOK);
  uint32 size = 0;
  ASSERT_EQ(set.GetSize(size), zorbel::kOK);
  EXPECT_EQ(size, copies + 2);
  // The type code, repeat index 0, reported size -1 as unsigned, Q once, and P once for itself and
  // once for each copy. One multiplication replaces millions of additions.
  EXPECT_EQ(set.CalculateChecksum(),
            ListValueSet::kTypeCode + 0u + 0xFFFFFFFFu + Q.CalculateChecksum() + (copies + 1) * P.CalculateChecksum());
  ControlPointValueSetIteratorRef it;
  ASSERT_EQ(set.GetIterator(it), zorbel::kOK);
  EXPECT_EQ(*it()->GetNext(), Q);
  // Q at index 0 is used, so this passes indices 1 to 7,680,000 and leaves exactly one P before
  // the end.
  EXPECT_EQ(it()->Skip(copies), copies);
  EXPECT_EQ(*it()->GetNext(), P);
  EXPECT_EQ(*it()->GetNext(), Q);  // round again from the repeat index
  EXPECT_EQ(set.FlattenedSize(), b.size());
  EXPECT_EQ(settest::FlattenToBytes(set), b);
  EXPECT_EQ(noLargeBlocks.Refused(), 0u);
}
