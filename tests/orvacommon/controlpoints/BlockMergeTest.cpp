// Block intersection, pairwise merging and the merging of a queue of blocks.
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/BlockAddressSetMerge.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/ListAddressSet.h"

namespace orvacommon {
// Failures show addresses as text rather than bytes.
static void PrintTo(const ControlPointAddress& a, std::ostream* os) { *os << "(" << a.ToString().GetChars() << ")"; }
}  // namespace orvacommon
namespace zorbel {
static void PrintTo(const status_t& status, std::ostream* os) { *os << status.GetText(); }
}  // namespace zorbel

using namespace orvacommon;
using zorbel::status_t;
using zorbel::uint16;
using zorbel::uint32;

namespace {

typedef std::pair<ControlPointAddress, ControlPointAddress> Corners;
typedef zorbel::Queue<ControlPointAddressSetRef> SetQueue;

ControlPointAddress In(uint16 input, uint16 kw = CPK_Level) { return ControlPointAddress(CPK_Input, input, kw); }

// (Input lo-hi <kw>), corners as written.
Corners Inputs(uint16 lo, uint16 hi, uint16 kw = CPK_Level) { return Corners(In(lo, kw), In(hi, kw)); }

BlockAddressSet MakeBlock(const Corners& c) {
  BlockAddressSet b;
  b.SetCorners(c.first, c.second);
  return b;
}

Corners CornersOf(const BlockAddressSet& b) { return Corners(b.GetCorner(0), b.GetCorner(1)); }

// Two overlapping blocks of about 3.2 billion addresses each, whose union is a block of
// 65536 x 65535 addresses: their sizes summed in 32 bits would wrap.
const Corners kHugeLow(ControlPointAddress(0x8000, 0x8000), ControlPointAddress(0x7FFF, 0x3FFF));
const Corners kHugeHigh(ControlPointAddress(0x8000, 0xC000), ControlPointAddress(0x7FFF, 0x7FFE));
const Corners kHugeUnion(ControlPointAddress(0x8000, 0x8000), ControlPointAddress(0x7FFF, 0x7FFE));

TEST(BlockMergeTest, IntersectWith) {
  struct Case {
    const char* name;
    Corners self, other;
    status_t status;
    Corners result;
  } cases[] = {
      {"partial overlap", Inputs(0, 3), Inputs(2, 9), zorbel::kOK, Inputs(2, 3)},
      {"disjoint: unchanged", Inputs(0, 3), Inputs(5, 9), zorbel::kDataNotFound, Inputs(0, 3)},
      {"touching at one index", Inputs(0, 3), Inputs(3, 9), zorbel::kOK, Inputs(3, 3)},
      {"wholly inside the other", Inputs(2, 3), Inputs(0, 9), zorbel::kOK, Inputs(2, 3)},
      {"swapped corners come out normalised", Inputs(3, 0), Inputs(9, 2), zorbel::kOK, Inputs(2, 3)},
      {"another fixed keyword: unchanged", Inputs(0, 3), Inputs(0, 3, CPK_Trim), zorbel::kDataNotFound, Inputs(0, 3)},
      {"signed order across zero", Corners(In(0xFFFE), In(2)), Inputs(1, 9), zorbel::kOK, Inputs(1, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockAddressSet block = MakeBlock(c.self);
    EXPECT_EQ(block.IntersectWith(MakeBlock(c.other)), c.status);
    EXPECT_EQ(CornersOf(block), c.result);
  }
}

TEST(BlockMergeTest, MergeWith) {
  struct Case {
    const char* name;
    Corners self, other;
    status_t status;
    Corners result;
  } cases[] = {
      {"adjacent", Inputs(0, 3), Inputs(4, 7), zorbel::kOK, Inputs(0, 7)},
      {"adjacent, other first", Inputs(4, 7), Inputs(0, 3), zorbel::kOK, Inputs(0, 7)},
      {"a gap: unchanged", Inputs(0, 3), Inputs(5, 7), zorbel::kDataNotFound, Inputs(0, 3)},
      {"overlapping", Inputs(0, 5), Inputs(3, 7), zorbel::kOK, Inputs(0, 7)},
      {"containing the other", Inputs(0, 7), Inputs(2, 3), zorbel::kOK, Inputs(0, 7)},
      {"inside the other", Inputs(2, 3), Inputs(0, 7), zorbel::kOK, Inputs(0, 7)},
      {"swapped corners come out normalised", Inputs(7, 4), Inputs(3, 0), zorbel::kOK, Inputs(0, 7)},
      {"two positions differ: 4 bounded, 2 held", Inputs(0, 0), Inputs(1, 1, CPK_Trim), zorbel::kDataNotFound,
       Inputs(0, 0)},
      {"same range, neighbouring keywords", Inputs(0, 3), Inputs(0, 3, CPK_Trim), zorbel::kOK,
       Corners(In(0), In(3, CPK_Trim))},
      {"bounding block too large to count", Corners(ControlPointAddress(0x7FFF, 0x7FFF), ControlPointAddress(0x7FFF, 0x7FFF)),
       Corners(ControlPointAddress(0x8000, 0x8000), ControlPointAddress(0x8000, 0x8000)), zorbel::kTimedOut,
       Corners(ControlPointAddress(0x7FFF, 0x7FFF), ControlPointAddress(0x7FFF, 0x7FFF))},
      {"billions each, sizes beyond 32 bits summed", kHugeLow, kHugeHigh, zorbel::kOK, kHugeUnion},
  };
  const ControlPointValue tag(zorbel::int32(5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockAddressSet block = MakeBlock(c.self);
    block.SetAssociatedValue(&tag);
    const BlockAddressSet other = MakeBlock(c.other);
    EXPECT_EQ(block.MergeWith(other), c.status);
    EXPECT_EQ(CornersOf(block), c.result);
    EXPECT_EQ(CornersOf(other), c.other);
    EXPECT_EQ(block.GetAssociatedValue(), &tag);
  }
}

// ---- The queue merge -----------------------------------------------------------------------

struct Item {
  Corners corners;
  int value;  // index into the fixture's values, -1 for none
};

class MergeQueueTest : public testing::Test {
 protected:
  // Values 0 and 1 differ; value 2 equals value 0 but is another object.
  const ControlPointValue mValues[3] = {ControlPointValue(zorbel::int32(1)), ControlPointValue(zorbel::int32(2)),
                                        ControlPointValue(zorbel::int32(1))};

  ControlPointAddressSetRef NewBlock(const Item& item) const {
    ControlPointAddressSetRef ref = ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(BlockAddressSet::kTypeCode);
    BlockAddressSet* b = dynamic_cast<BlockAddressSet*>(ref());
    EXPECT_NE(b, nullptr);
    if (b) {
      b->SetCorners(item.corners.first, item.corners.second);
      b->SetAssociatedValue(item.value < 0 ? nullptr : &mValues[item.value]);
    }
    return ref;
  }

  SetQueue MakeQueue(const std::vector<Item>& items) const {
    SetQueue q;
    for (const Item& i : items) EXPECT_EQ(q.AddTail(NewBlock(i)), zorbel::kOK);
    return q;
  }

  static std::vector<Corners> CornersIn(const SetQueue& q) {
    std::vector<Corners> out;
    for (uint32 i = 0; i < q.GetNumItems(); i++) {
      const BlockAddressSet* b = dynamic_cast<const BlockAddressSet*>(q[i]());
      EXPECT_NE(b, nullptr);
      if (b) out.push_back(CornersOf(*b));
    }
    return out;
  }
};

Item Single(uint16 input, int value = -1, uint16 kw = CPK_Level) { return Item{Inputs(input, input, kw), value}; }

TEST_F(MergeQueueTest, MergesToFewestBlocks) {
  struct Case {
    const char* name;
    std::vector<Item> input;
    bool matchValues;
    std::vector<Corners> expected;
  } cases[] = {
      {"eight singles in order",
       {Single(0), Single(1), Single(2), Single(3), Single(4), Single(5), Single(6), Single(7)}, false, {Inputs(0, 7)}},
      {"eight singles reversed",
       {Single(7), Single(6), Single(5), Single(4), Single(3), Single(2), Single(1), Single(0)}, true, {Inputs(0, 7)}},
      {"eight singles shuffled",
       {Single(5), Single(0), Single(7), Single(2), Single(6), Single(1), Single(4), Single(3)}, false, {Inputs(0, 7)}},
      {"a gap leaves two blocks", {Single(4), Single(0), Single(1), Single(5)}, false, {Inputs(0, 1), Inputs(4, 5)}},
      {"different values, matched: apart", {Single(0, 0), Single(1, 1)}, true, {Inputs(0, 0), Inputs(1, 1)}},
      {"different values, not matched: merged", {Single(0, 0), Single(1, 1)}, false, {Inputs(0, 1)}},
      {"equal values in two objects merge in the group pass", {Single(0, 0), Single(1, 2)}, true, {Inputs(0, 1)}},
      {"values interleaved", {Single(0, 0), Single(1, 1), Single(2, 0), Single(3, 1)}, true,
       {Inputs(0, 0), Inputs(1, 1), Inputs(2, 2), Inputs(3, 3)}},
      {"a 2 x 2 square needs the group pass",
       {Single(1, -1, CPK_Trim), Single(0), Single(0, -1, CPK_Trim), Single(1)}, false,
       {Corners(In(0), In(1, CPK_Trim))}},
      {"overlapping blocks", {Item{Inputs(3, 7), -1}, Item{Inputs(0, 5), -1}}, false, {Inputs(0, 7)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetQueue input = MakeQueue(c.input);
    SetQueue output;
    ASSERT_EQ(MergeBlockAddressSets(input, output, c.matchValues), zorbel::kOK);
    EXPECT_EQ(CornersIn(output), c.expected);
    // The output blocks are input blocks, grown in place.
    for (uint32 i = 0; i < output.GetNumItems(); i++) EXPECT_NE(input.IndexOf(output[i]), -1);
  }
}

TEST_F(MergeQueueTest, LeavesForeignEntriesAloneAndDropsEmptyOnes) {
  SetQueue input = MakeQueue({Single(1), Single(0)});
  ASSERT_EQ(input.AddTail(ControlPointAddressSetRef()), zorbel::kOK);
  ControlPointAddressSetRef list(new ListAddressSet(In(9), In(2)));
  ASSERT_EQ(input.AddTail(list), zorbel::kOK);

  SetQueue output;
  const ControlPointAddressSetRef earlier = NewBlock(Single(2));  // already there: not merged with
  ASSERT_EQ(output.AddTail(ControlPointAddressSetRef()), zorbel::kOK);
  ASSERT_EQ(output.AddTail(earlier), zorbel::kOK);

  ASSERT_EQ(MergeBlockAddressSets(input, output, false), zorbel::kOK);
  ASSERT_EQ(output.GetNumItems(), 3u);
  EXPECT_EQ(output[0], earlier);
  EXPECT_EQ(CornersOf(*dynamic_cast<const BlockAddressSet*>(output[1]())), Inputs(0, 1));
  EXPECT_EQ(output[2], list);
  EXPECT_EQ(list()->GetSize(), 2u);
}

TEST_F(MergeQueueTest, EmptyInputOnlyClearsEmptyEntries) {
  SetQueue input;
  SetQueue output = MakeQueue({Single(3)});
  ASSERT_EQ(output.AddHead(ControlPointAddressSetRef()), zorbel::kOK);
  ASSERT_EQ(output.AddTail(ControlPointAddressSetRef()), zorbel::kOK);
  EXPECT_EQ(MergeBlockAddressSets(input, output, true), zorbel::kOK);
  EXPECT_EQ(CornersIn(output), std::vector<Corners>{Inputs(3, 3)});
  EXPECT_EQ(input.GetNumItems(), 0u);
}

}  // namespace
