// Where an address stands in a set's walk, and skipping ahead in a value walk: every family that
// can tell an address's places answers exactly the indices at which its own walk hands the address
// out, and a value walk's Skip lands where as many GetNext calls would.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/FilterAddressSet.h"
#include "controlpoints/sets/FilterValueSet.h"
#include "controlpoints/sets/IndexedBlockAddressSet.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/MultiAddressSet.h"
#include "controlpoints/sets/MultiValueSet.h"
#include "controlpoints/sets/NegateValueSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "SetTestSupport.h"

using namespace orvacommon;
using zorbel::int16;
using zorbel::uint32;

namespace {

// Builds small address sets by hand and checks what FindPlaces answers against a table of indices
// recorded from a real walk of the same set. The helpers make blocks and indexed blocks and turn
// the answered queue into a vector that can be compared. Further tests check when a lookup is
// refused, and that the parts of a nested set, walked in order, give the set's own walk. The value
// half runs two iterators over one set, one stepping and one skipping, and requires them to agree
// afterwards.
typedef ControlPointAddress A;

// The corners keep the order they are given in, so a from above to gives a block walked downwards.
// The caller owns the block; where a Ref takes over, release() must give up the unique_ptr, or
// both would delete it.
std::unique_ptr<BlockAddressSet> Block(const A& from, const A& to) {
  auto block = std::make_unique<BlockAddressSet>();
  block->SetCorners(from, to);
  return block;
}

/** An indexed block of one position per list of ranges. */
std::unique_ptr<IndexedBlockAddressSet> Indexed(const std::vector<std::vector<IndexRange>>& positions) {
  auto set = std::make_unique<IndexedBlockAddressSet>();
  for (const auto& ranges : positions) {
    IndexRangeSet position;
    // EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one. The same holds for the lambdas below that build sets.
    for (const IndexRange& r : ranges) EXPECT_EQ(position.AddRange(r), zorbel::kOK);
    EXPECT_EQ(set->GetPositions().AddTail(position), zorbel::kOK);
  }
  return set;
}

// A range holding just one keyword. The bounds are signed 16-bit numbers, so a keyword of 0x8000
// or more turns negative: 0x8009 would become -32759.
IndexRange Key(zorbel::uint16 keyword) { return IndexRange(int16(keyword), int16(keyword)); }

// The bound passed on is the largest uint32, so no lookup here is refused for having too many
// places, and a false result fails the running test. firstPlace is added to each index: the third
// address of a walk, asked with firstPlace 100, is expected at 102.
std::vector<uint32> PlacesOf(const IControlPointAddressSet& set, const A& address, uint32 firstPlace = 0) {
  zorbel::Queue<uint32> places;
  EXPECT_TRUE(set.FindPlaces(address, firstPlace, 0xFFFFFFFFu, places)) << address.ToString().GetChars();
  std::vector<uint32> out;
  for (uint32 i = 0; i < places.GetNumItems(); i++) out.push_back(places[i]);
  return out;
}

TEST(SetPlacesTest, EveryFamilyTellsThePlacesItsWalkHandsAnAddressOutAt) {
  const A l0(CPK_Input, CPK_Level, 0), l1(CPK_Input, CPK_Level, 1), l5(CPK_Input, CPK_Level, 5);
  const A m3(CPK_Input, CPK_Mute, 3);

  // make is a function, so a set is built only when its case is reached and then belongs to the
  // Ref that make returns.
  struct Case {
    const char* name;
    std::function<zorbel::Ref<IControlPointAddressSet>()> make;
  };
  const auto ref = [](IControlPointAddressSet* set) { return zorbel::Ref<IControlPointAddressSet>(set); };
  const Case kCases[] = {
      {"single", [&] { return ref(new SingleAddressSet(l5)); }},
      {"list with a repeat", [&] { return ref(new ListAddressSet(l0, m3, l0, l5)); }},
      {"block of one", [&] { return ref(Block(l5, l5).release()); }},
      {"block upwards", [&] { return ref(Block(A(CPK_Input, CPK_Level, 2), A(CPK_Input, CPK_Level, 9)).release()); }},
      {"block downwards", [&] { return ref(Block(A(CPK_Input, CPK_Level, 9), A(CPK_Input, CPK_Level, 2)).release()); }},
      {"block over three positions",
       [&] { return ref(Block(A(CPK_MatrixRow, 3, CPK_Level, 0), A(CPK_MatrixRow, 0, CPK_Mute, 2)).release()); }},
      {"block across the sign of a token",
       [&] { return ref(Block(A(CPK_Input, 0xFFFF, 1), A(CPK_Input, 1, 0)).release()); }},
      {"indexed block",
       [&] {
         return ref(Indexed({{Key(CPK_Input)}, {IndexRange(4, 6), IndexRange(0, 1)}, {Key(CPK_Level), Key(CPK_Mute)}})
                        .release());
       }},
      {"indexed block with overlapping ranges",
       [&] {
         // Overlapping ranges are not merged: nine indices (4 + 4 + 1) times three last tokens (2
         // + 1) give 27 addresses. Index 3 lies in all three ranges and last token 1 in both of
         // its ranges, so that one address stands at 3 x 2 = 6 places.
         return ref(Indexed({{Key(CPK_Input)},
                             {IndexRange(0, 3), IndexRange(2, 5), IndexRange(3, 3)},
                             {Key(CPK_Level)},
                             {IndexRange(0, 1), IndexRange(1, 1)}})
                        .release());
       }},
      {"indexed block whose ranges repeat at two positions",
       [&] {
         // 5 x 4 indices times 3 x 2 last tokens make 120 addresses but only 4 x 2 = 8 different
         // ones, each standing at 5 x 3 = 15 places.
         return ref(Indexed({{Key(CPK_Input)},
                             std::vector<IndexRange>(5, IndexRange(0, 3)),
                             {Key(CPK_Level)},
                             std::vector<IndexRange>(3, IndexRange(1, 2))})
                        .release());
       }},
      {"indexed block with an empty position",
       [&] {
         // The middle position gets no range at all. The set must still report a lookup cost above
         // 0, and its lookups must succeed and agree with its walk.
         return ref(Indexed({{Key(CPK_Input)}, {}, {Key(CPK_Level)}}).release());
       }},
      {"multi of a block, a list and a single, overlapping",
       [&] {
         // The subsets follow one another: the block takes places 0 to 5, the list 6 and 7, the
         // null reference none, the single 8. So l1 stands at 1 and 7, and l5 at 5 and 8.
         auto* multi = new MultiAddressSet();
         EXPECT_EQ(multi->GetSubsets().AddTail(ConstControlPointAddressSetRef(Block(l0, l5).release())), zorbel::kOK);
         EXPECT_EQ(multi->GetSubsets().AddTail(ConstControlPointAddressSetRef(new ListAddressSet(m3, l1))), zorbel::kOK);
         EXPECT_EQ(multi->GetSubsets().AddTail(ConstControlPointAddressSetRef()), zorbel::kOK);  // passed over
         EXPECT_EQ(multi->GetSubsets().AddTail(ConstControlPointAddressSetRef(new SingleAddressSet(l5))), zorbel::kOK);
         return ref(multi);
       }},
      {"copies of one block, nested",
       [&] {
         // One block object is shared by four references, one direct and three inside the inner
         // set. Its six addresses come round four times, so l0 stands at 0, 6, 12 and 18.
         const ConstControlPointAddressSetRef block(Block(l0, l5).release());
         auto* inner = new MultiAddressSet();
         for (int i = 0; i < 3; i++) EXPECT_EQ(inner->GetSubsets().AddTail(block), zorbel::kOK);
         auto* multi = new MultiAddressSet();
         EXPECT_EQ(multi->GetSubsets().AddTail(block), zorbel::kOK);
         EXPECT_EQ(multi->GetSubsets().AddTail(ConstControlPointAddressSetRef(inner)), zorbel::kOK);
         return ref(multi);
       }},
      {"filter without a filter",
       [&] {
         // With a null filter the set can still tell places, unlike the set with a real filter in
         // the next test.
         return ref(new FilterAddressSet(ConstControlPointAddressSetRef(new ListAddressSet(l5, l0)),
                                         ConstControlPointAddressFilterRef()));
       }},
  };
  for (const Case& c : kCases) {
    const zorbel::Ref<IControlPointAddressSet> set = c.make();
    // A cost of 0 is how a set says that it cannot tell places, so the lookups below would mean
    // nothing for it.
    ASSERT_GT(set()->GetPlaceLookupCost(), 0u) << c.name;
    const std::vector<A> walk = settest::Walk(*set());
    EXPECT_EQ(walk.size(), set()->GetSize()) << c.name;
    std::vector<A> asked = walk;
    // Also ask for addresses that may not be in the set. The one with 7 as its last token differs
    // from l1 only there, so a lookup that compared just the leading tokens would answer wrongly.
    for (const A& other : {A(), l1, m3, A(CPK_Input, CPK_Level, 1, 0, 0, 0, 0, 7), A(CPK_Output, CPK_Level, 5)})
      asked.push_back(other);
    // Keyed by the address text, which gives std::map the ordering it needs. Looking up an address
    // that was never walked creates an empty list, which is the expected answer for it.
    std::map<std::string, std::vector<uint32>> where;  // the places of each address, after 100 before
    for (uint32 i = 0; i < walk.size(); i++) where[walk[i].ToString().GetChars()].push_back(i + 100);
    for (const A& a : asked)
      EXPECT_EQ(PlacesOf(*set(), a, 100), where[a.ToString().GetChars()]) << c.name << ": " << a.ToString().GetChars();
  }
}

// Tells a refusal from an empty answer. FindPlaces returns false when the set cannot tell, when
// there are more places than the bound allows or when a place does not fit 32 bits; it returns
// true with an empty queue when the address has no place.
TEST(SetPlacesTest, SetsThatCannotTellSaySoAndLookupsStopAtTheirBound) {
  const A l0(CPK_Input, CPK_Level, 0);
  zorbel::Queue<uint32> places;
  // Which addresses pass a filter decides every later place.
  struct NoneMatch : IControlPointAddressFilter {
    bool PassesAddress(const ControlPointAddress&) const override { return false; }
  };
  const FilterAddressSet filtered(ConstControlPointAddressSetRef(new ListAddressSet(l0, l0)),
                                  ConstControlPointAddressFilterRef(new NoneMatch()));
  EXPECT_EQ(filtered.GetPlaceLookupCost(), 0u);
  EXPECT_FALSE(filtered.FindPlaces(l0, 0, 10, places));
  MultiAddressSet multi;
  ASSERT_EQ(multi.GetSubsets().AddTail(ConstControlPointAddressSetRef(new SingleAddressSet(l0))), zorbel::kOK);
  // The false makes this reference leave filtered alone when it goes, since filtered lives on the
  // stack. It is declared before multi and so outlives it. One subset that cannot tell its places
  // is enough to make the whole multi set unable to.
  ASSERT_EQ(multi.GetSubsets().AddTail(ConstControlPointAddressSetRef(&filtered, false)), zorbel::kOK);
  EXPECT_EQ(multi.GetPlaceLookupCost(), 0u);

  // An address that stands at more places than asked for: refused, not cut short.
  const ListAddressSet thrice(l0, l0, l0, A());
  // The queue is emptied before each lookup, so that a count never depends on what an earlier,
  // perhaps refused, lookup left in it.
  places.Clear();
  EXPECT_FALSE(thrice.FindPlaces(l0, 0, 2, places));
  places.Clear();
  // l0 stands at 0, 1 and 2, and a bound of exactly three is enough: the bound itself is still
  // allowed.
  EXPECT_TRUE(thrice.FindPlaces(l0, 0, 3, places));
  EXPECT_EQ(places.GetNumItems(), 3u);
  const auto overlapping = Indexed({{Key(CPK_Input)}, {IndexRange(0, 9), IndexRange(0, 9)}, {IndexRange(0, 9), IndexRange(5, 5)}});
  places.Clear();
  EXPECT_FALSE(overlapping->FindPlaces(A(CPK_Input, 5, 5), 0, 3, places));  // 2 x 2 places
  // A place past 32 bits is none a walk reaches.
  places.Clear();
  // The address is the block's tenth, index 9, and 0xFFFFFFF8 + 9 = 0x100000001. In 32 bits that
  // would wrap round to place 1.
  EXPECT_FALSE(Block(l0, A(CPK_Input, CPK_Level, 9))->FindPlaces(A(CPK_Input, CPK_Level, 9), 0xFFFFFFF8u, 10, places));
  // A block too large to count is never walked, so it holds no place.
  places.Clear();
  // Three tokens from 0 to 0x7FFF give 2^45 combinations, far more than a uint32 can count. The
  // address asked for lies inside the corners, yet the lookup succeeds without a place.
  EXPECT_TRUE(Block(A(0, 0, 0, 0, 0, 0, 0, 0), A(0x7FFF, 0x7FFF, 0x7FFF, 0, 0, 0, 0, 0))
                  ->FindPlaces(A(1, 1, 1, 0, 0, 0, 0, 0), 0, 10, places));
  EXPECT_EQ(places.GetNumItems(), 0u);
}

/** The walks of a set's parts one after the other, down to the sets without parts. */
void WalkParts(const IControlPointAddressSet& set, std::vector<A>& out) {
  // No parts means that the set is walked as a whole. An empty multi set ends up here too and adds
  // nothing.
  if (set.GetNumParts() == 0) {
    for (const A& a : settest::Walk(set)) out.push_back(a);
    return;
  }
  // GetPart gives null for a null subset, which still counts as a part, so the loop has to go by
  // the number of parts and not stop at the first null.
  for (uint32 i = 0; i < set.GetNumParts(); i++)
    if (const IControlPointAddressSet* part = set.GetPart(i)) WalkParts(*part, out);
}

// The sizes add up as 6 for the block, 2 + 0 + 6 for the inner set and 1 for the single, 15 in
// all. The downward block inside the inner set makes a wrong order show, not just a wrong count.
TEST(SetPlacesTest, AMultiSetsPartsWalkedOneAfterTheOtherAreItsWalk) {
  const A l0(CPK_Input, CPK_Level, 0), l5(CPK_Input, CPK_Level, 5), m3(CPK_Input, CPK_Mute, 3);
  const auto add = [](MultiAddressSet& multi, IControlPointAddressSet* subset) {
    EXPECT_EQ(multi.GetSubsets().AddTail(ConstControlPointAddressSetRef(subset)), zorbel::kOK);
  };
  auto* inner = new MultiAddressSet();
  add(*inner, new ListAddressSet(m3, l0));
  add(*inner, new MultiAddressSet());  // empty: no part, no place
  add(*inner, Block(l5, l0).release());
  MultiAddressSet multi;
  add(multi, Block(l0, l5).release());
  add(multi, nullptr);  // passed over
  add(multi, inner);
  add(multi, new SingleAddressSet(m3));

  // The null subset is one of the four parts. A null from GetPart can therefore mean a null
  // subset, as at 1, or an index past the end, as at 4.
  ASSERT_EQ(multi.GetNumParts(), 4u);
  EXPECT_EQ(multi.GetPart(1), nullptr);
  EXPECT_EQ(multi.GetPart(4), nullptr);
  std::vector<A> byParts;
  WalkParts(multi, byParts);
  EXPECT_EQ(byParts, settest::Walk(multi));
  EXPECT_EQ(byParts.size(), 15u);
  // Every other family is a single part.
  EXPECT_EQ(Block(l0, l5)->GetNumParts(), 0u);
  EXPECT_EQ(ListAddressSet(l0, l5).GetNumParts(), 0u);
}

// Skip must return the number of values it really passed and leave the iterator where single steps
// would have left it. The cases cover lists that repeat, an empty list, and sets wrapped around
// other sets.
TEST(SetPlacesTest, SkippingAValueWalkLandsWhereAsManyStepsWould) {
  const auto F = [](float f) { return ControlPointValue(f); };
  const auto list = [&](std::vector<float> values, zorbel::int32 repeat, zorbel::int32 reported) {
    auto* set = new ListValueSet();
    for (float v : values) EXPECT_EQ(set->GetValueList().AddTail(F(v)), zorbel::kOK);
    set->SetRepeatIndex(repeat);
    set->SetReportedSize(reported);
    return ConstControlPointValueSetRef(set);
  };
  struct Case {
    const char* name;
    std::function<ConstControlPointValueSetRef()> make;
  };
  const Case kCases[] = {
      {"single", [&] { return ConstControlPointValueSetRef(new SingleValueSet(F(1))); }},
      {"list repeating its last", [&] { return list({1, 2, 3}, -1, -1); }},
      {"list repeating from its start", [&] { return list({1, 2, 3}, 0, -1); }},
      {"list repeating from inside", [&] { return list({1, 2, 3, 4, 5}, 2, -1); }},
      {"list repeating from the end backwards", [&] { return list({1, 2, 3, 4, 5}, -3, -1); }},
      {"list cut by its reported size", [&] { return list({1, 2, 3}, -1, 7); }},
      {"empty list", [&] { return list({}, -1, -1); }},
      {"multi",
       [&] {
         // A null subset and an empty list stand between two lists that report a size, where a
         // skip that counted either of them wrongly would part from stepping.
         auto* multi = new MultiValueSet();
         EXPECT_EQ(multi->GetSubsets().AddTail(list({1, 2}, -1, -1)), zorbel::kOK);
         EXPECT_EQ(multi->GetSubsets().AddTail(list({3}, -1, 4)), zorbel::kOK);
         EXPECT_EQ(multi->GetSubsets().AddTail(ConstControlPointValueSetRef()), zorbel::kOK);
         EXPECT_EQ(multi->GetSubsets().AddTail(list({}, -1, -1)), zorbel::kOK);
         EXPECT_EQ(multi->GetSubsets().AddTail(list({5, 6, 7}, 0, 5)), zorbel::kOK);
         return ConstControlPointValueSetRef(multi);
       }},
      {"negate", [&] { return ConstControlPointValueSetRef(new NegateValueSet(list({1, 2, 3}, 1, -1))); }},
      {"filter as read from bytes",
       [&] { return ConstControlPointValueSetRef(new FilterValueSet(ConstControlPointAddressSetRef(), list({1, 2}, -1, 6))); }},
      {"filter paired with addresses",
       [&] {
         return ConstControlPointValueSetRef(new FilterValueSet(
             ConstControlPointAddressSetRef(new ListAddressSet(A(CPK_Input, 0), A(CPK_Input, 1), A(CPK_Input, 2), A(CPK_Input, 3))),
             list({1, 2}, -1, -1)));
       }},
  };
  for (const Case& c : kCases) {
    const ConstControlPointValueSetRef set = c.make();
    // The small skips fall in and around the short lists. For a walk that does not end, the
    // largest one makes the stepped iterator really take a million values.
    for (uint32 skip : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 11u, 50u, 1000000u}) {
      ControlPointValueSetIteratorRef stepped, skipped;
      ASSERT_EQ(set()->GetIterator(stepped), zorbel::kOK);
      ASSERT_EQ(set()->GetIterator(skipped), zorbel::kOK);
      // Both walks first take one value, so that the skip starts from inside the walk too.
      for (auto* it : {stepped(), skipped()}) (void)it->GetNext();
      // The null that ends a walk is not counted. If a walk had six values left, a skip of 11
      // would have to return 6.
      uint32 steps = 0;
      while (steps < skip && stepped()->GetNext() != nullptr) steps++;
      EXPECT_EQ(skipped()->Skip(skip), steps) << c.name << " skipping " << skip;
      // Eight more values outrun the longest list, which has five, so a skip that landed at the
      // wrong point of a repetition shows up.
      for (int i = 0; i < 8; i++) {
        const ControlPointValue* a = stepped()->GetNext();
        const ControlPointValue* b = skipped()->GetNext();
        // ASSERT stops the test before *b is read when only one of the two walks has ended.
        ASSERT_EQ(a == nullptr, b == nullptr) << c.name << " skipping " << skip << ", value " << i;
        if (a != nullptr) {
          EXPECT_EQ(*a, *b) << c.name << " skipping " << skip << ", value " << i;
        }
      }
    }
  }
}

}  // namespace
