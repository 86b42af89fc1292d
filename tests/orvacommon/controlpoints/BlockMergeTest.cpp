// Block intersection, pairwise merging and the merging of a queue of blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

#include "BlockMergeByDefinition.h"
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
  ASSERT_EQ(MergeBlockAddressSets(input, output, false), zorbel::kOK);
  ASSERT_EQ(output.GetNumItems(), 2u);
  EXPECT_EQ(CornersOf(*dynamic_cast<const BlockAddressSet*>(output[0]())), Inputs(0, 1));
  EXPECT_EQ(output[1], list);
  EXPECT_EQ(list()->GetSize(), 2u);
}

// The merge only merges what it appends, so an output queue that holds entries already (even
// empty ones) is refused, and neither queue is touched; an empty input gives an empty output.
TEST_F(MergeQueueTest, RefusesAnOutputThatHoldsEntries) {
  struct Case {
    const char* name;
    std::vector<Item> input;
    bool earlierBlock;  // the output holds a block, else one empty entry
  } cases[] = {
      {"a block there already", {Single(1), Single(0)}, true},
      {"an empty entry there already", {Single(1), Single(0)}, false},
      {"empty input, a block there already", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetQueue input = MakeQueue(c.input);
    SetQueue output;
    const ControlPointAddressSetRef earlier = c.earlierBlock ? NewBlock(Single(2)) : ControlPointAddressSetRef();
    ASSERT_EQ(output.AddTail(earlier), zorbel::kOK);
    EXPECT_EQ(MergeBlockAddressSets(input, output, false), zorbel::kBadArgument);
    ASSERT_EQ(output.GetNumItems(), 1u);
    EXPECT_EQ(output[0], earlier);
    EXPECT_EQ(CornersIn(input), CornersIn(MakeQueue(c.input)));  // not even sorted
  }

  SetQueue input, output;
  EXPECT_EQ(MergeBlockAddressSets(input, output, true), zorbel::kOK);
  EXPECT_EQ(output.GetNumItems(), 0u);
}

// ---- The queue merge against the pairwise definition, on random sets -----------------------

// What a random round merges: blocks in a few categories, each with one to three index
// positions over small ranges, so that many of them meet. Most blocks are single addresses,
// some are runs along the last index position (disjoint, as compaction makes them); corners
// come swapped now and then. In some rounds blocks overlap (runs placed anywhere, an address
// twice), and a set of another kind and an empty entry may be among them.
struct RandomBlocks {
  struct Shape {
    ControlPointAddress corner0, corner1;
    int value;  // index into the fixture's values, -1 for none
    bool foreign;
  };
  std::vector<Shape> shapes;
  bool matchValues = false;

  // longRows: one index position over up to 64 addresses, so that a category holds enough
  // blocks for the merge's ordering of long rows (blocks given with their corners swapped
  // come out of order along the row).
  RandomBlocks(std::mt19937& rng, bool longRows) {
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const uint16 kPrefixes[][3] = {
        {CPK_MatrixRow, CPK_Output, CPK_Level}, {CPK_Input, CPK_Level, 0}, {CPK_Input, CPK_Mute, 0}};
    matchValues = uniform(0, 1) == 1;
    const bool overlaps = uniform(0, 3) == 0;
    const int numCategories = uniform(1, 3);
    const int span = longRows ? uniform(16, 64) : uniform(2, 9);
    for (int c = 0; c < numCategories; c++) {
      const uint16* prefix = kPrefixes[uniform(0, 2)];
      const int numKeywords = prefix[2] ? 3 : 2;
      const int numIndices = longRows ? 1 : uniform(1, 3);
      const int extent[3] = {span, numIndices > 1 ? span : 1, numIndices > 2 ? 3 : 1};
      auto at = [&](int i, int j, int k) {
        ControlPointAddress address;
        for (int t = 0; t < numKeywords; t++) address.SetToken(uint32(t), prefix[t]);
        const int index[3] = {i, j, k};
        for (int d = 0; d < numIndices; d++) address.SetToken(uint32(numKeywords + d), uint16(index[d]));
        return address;
      };
      const int density = uniform(40, 100);
      std::vector<int> chosen(size_t(extent[0] * extent[1] * extent[2]));
      for (int& cell : chosen) cell = uniform(1, 100) <= density;
      auto cellAt = [&](int i, int j, int k) -> int& { return chosen[size_t((i * extent[1] + j) * extent[2] + k)]; };
      const int last = numIndices - 1;  // the index position runs go along
      for (int i = 0; i < extent[0]; i++)
        for (int j = 0; j < extent[1]; j++)
          for (int k = 0; k < extent[2]; k++) {
            if (!cellAt(i, j, k)) continue;
            int index[3] = {i, j, k};
            const int start = index[last];
            int length = 1;
            if (uniform(0, 3) == 0) {
              while (length < 4 && index[last] + length < extent[last]) {
                int next[3] = {i, j, k};
                next[last] += length;
                if (!cellAt(next[0], next[1], next[2])) break;
                cellAt(next[0], next[1], next[2]) = 0;
                length++;
              }
            }
            ControlPointAddress a = at(i, j, k), b = a;
            b.SetToken(uint32(numKeywords + last), uint16(start + length - 1));
            if (uniform(0, 4) == 0) std::swap(a, b);
            Add(a, b, uniform);
            if (overlaps && uniform(0, 9) == 0) Add(a, b, uniform);  // the same block twice
            if (overlaps && uniform(0, 9) == 0) {                     // a run over its neighbours
              ControlPointAddress c = at(i, j, k);
              c.SetToken(uint32(numKeywords + last), uint16(start + uniform(1, 3)));
              Add(at(i, j, k), c, uniform);
            }
          }
    }
    std::shuffle(shapes.begin(), shapes.end(), rng);
    if (uniform(0, 4) == 0) shapes.push_back(Shape{ControlPointAddress(), ControlPointAddress(), -1, true});
  }

  template <class Uniform>
  void Add(const ControlPointAddress& a, const ControlPointAddress& b, Uniform& uniform) {
    shapes.push_back(Shape{a, b, matchValues ? uniform(-1, 2) : uniform(-1, 0), false});
  }
};

TEST_F(MergeQueueTest, EqualsTheDefinitionOnRandomSets) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 800; round++) {
    SCOPED_TRACE(round);
    const RandomBlocks random(rng, round >= 600);
    // The same blocks twice, one copy for each merge.
    SetQueue inputs[2];
    for (SetQueue& q : inputs) {
      for (const RandomBlocks::Shape& shape : random.shapes) {
        if (shape.foreign) {
          ASSERT_EQ(q.AddTail(ControlPointAddressSetRef(new ListAddressSet(In(1), In(2)))), zorbel::kOK);
          ASSERT_EQ(q.AddTail(ControlPointAddressSetRef()), zorbel::kOK);
          continue;
        }
        ASSERT_EQ(q.AddTail(NewBlock(Item{Corners(shape.corner0, shape.corner1), shape.value})), zorbel::kOK);
      }
    }
    SetQueue merged, expected;
    ASSERT_EQ(MergeBlockAddressSets(inputs[0], merged, random.matchValues), zorbel::kOK);
    blockmerge::MergeByDefinition(inputs[1], expected, random.matchValues);

    ASSERT_EQ(merged.GetNumItems(), expected.GetNumItems());
    for (uint32 i = 0; i < merged.GetNumItems(); i++) {
      SCOPED_TRACE(i);
      // The same input entry, grown to the same corners, with the same value.
      EXPECT_EQ(inputs[0].IndexOf(merged[i]), inputs[1].IndexOf(expected[i]));
      const BlockAddressSet* a = dynamic_cast<const BlockAddressSet*>(merged[i]());
      const BlockAddressSet* b = dynamic_cast<const BlockAddressSet*>(expected[i]());
      ASSERT_EQ(a == nullptr, b == nullptr);
      if (a == nullptr) continue;
      EXPECT_EQ(CornersOf(*a), CornersOf(*b));
      EXPECT_EQ(a->GetAssociatedValue(), b->GetAssociatedValue());
    }
  }
}

}  // namespace
