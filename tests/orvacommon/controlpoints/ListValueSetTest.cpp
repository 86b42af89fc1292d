// The list value set: byte form, iteration with repeat index and reported size, text, checksum.
#include <gtest/gtest.h>

#include "ValueSetTestSupport.h"
#include "controlpoints/sets/ListValueSet.h"

using namespace orvacommon;
using namespace valuetest;
using zorbel::int32;
using zorbel::uint32;

namespace {

const CPV P(1.0f), Q(2.0f), R(3.0f);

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
  EXPECT_EQ(b, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  ListValueSet back = MakeSet({P}, 3, 4);
  ASSERT_EQ(back.Unflatten(b.data(), uint32(b.size())), zorbel::kOK);
  EXPECT_TRUE(back.GetValueList().IsEmpty());
  EXPECT_EQ(back.GetRepeatIndex(), -1);
  EXPECT_EQ(back.GetReportedSize(), -1);

  // Fewer than 8 bytes also restore the default set.
  back = MakeSet({P}, 3, 4);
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
    EXPECT_EQ(Take(c.set, 7), c.expected);
  }

  // A clone goes on from the same place.
  const ListValueSet set = MakeSet({P, Q, R}, 0, 5);
  ControlPointValueSetIteratorRef it;
  ASSERT_EQ(set.GetIterator(it), zorbel::kOK);
  EXPECT_EQ(*it()->GetNext(), P);
  EXPECT_EQ(*it()->GetNext(), Q);
  ControlPointValueSetIteratorRef copy = it()->Clone();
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
  const Case cases[] = {
      {"above the list length", MakeSet({P}, -1, 5), 5},
      // Below the list length the whole list is still written, so the reader accepts it.
      {"below the list length", MakeSet({P, Q, R}, 0, 1), 1},
      {"zero", MakeSet({P, Q}, -1, 0), 0},
      {"unlimited", MakeSet({P, Q}, -1, -1), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32 size = 99;
    ASSERT_EQ(c.set.GetSize(size), zorbel::kOK);
    EXPECT_EQ(size, c.size);
    const Bytes b = settest::FlattenToBytes(c.set);
    const uint32 length = c.set.GetValueList().GetNumItems();
    ASSERT_GE(b.size(), 12u);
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
  const Bytes b = Cat({LE32(2), LE32(9), LE32(3), 0x80});
  EXPECT_EQ(set.Unflatten(b.data(), uint32(b.size())), zorbel::kBadData);
  EXPECT_EQ(set.GetRepeatIndex(), 2);
  EXPECT_EQ(set.GetReportedSize(), 9);
}

TEST(ListValueSetTest, TextForm) {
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
  EXPECT_NE(MakeSet({P, Q}, 0).CalculateChecksum(), base);
  EXPECT_NE(MakeSet({P, Q}, -1, 2).CalculateChecksum(), base);
  EXPECT_EQ(MakeSet({}).CalculateChecksum(), ListValueSet::kTypeCode - 2);
}

TEST(ListValueSetTest, AssignmentCopiesAndEmptyFreesStorage) {
  ListValueSet big = MakeSet({P, Q, R, P, Q}, 1, 4);
  ListValueSet copy;
  copy = big;
  EXPECT_EQ(ToVector(copy.GetValueList()), ToVector(big.GetValueList()));
  EXPECT_EQ(copy.GetRepeatIndex(), 1);
  EXPECT_EQ(copy.GetReportedSize(), 4);
  EXPECT_GT(copy.GetValueList().GetNumAllocatedItemSlots(), 3u);
  copy = ListValueSet();
  EXPECT_TRUE(copy.GetValueList().IsEmpty());
  EXPECT_LE(copy.GetValueList().GetNumAllocatedItemSlots(), 3u);  // no heap array any more
  EXPECT_EQ(copy.GetRepeatIndex(), -1);
}
