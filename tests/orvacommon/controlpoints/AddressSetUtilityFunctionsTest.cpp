// Splitting address sets into bounded pieces, merging one set into another, and compacting
// scattered addresses (with and without values) into blocks plus a list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BlockMergeByDefinition.h"
#include "SetTestSupport.h"
#include "TestValueSet.h"
#include "ValueSetTestSupport.h"
#include "controlpoints/sets/AddressSetUtilityFunctions.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/ControlPointAddressAndValuePointer.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/sets/IndexedBlockAddressSet.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/MultiAddressSet.h"
#include "controlpoints/sets/MultiValueSet.h"
#include "controlpoints/sets/SingleAddressSet.h"

using namespace orvacommon;
using zorbel::uint32;

namespace {

using Addresses = std::vector<ControlPointAddress>;

// The channel is the middle token here, so neighbouring channels differ in token 1. Lvl further
// down varies the last token instead.
ControlPointAddress In(int channel) { return ControlPointAddress(CPK_Input, zorbel::uint16(channel), CPK_Level); }

// Both ends are included, so Channels(0, 9) has ten addresses; a range whose end lies below its
// start is empty.
Addresses Channels(int from, int to) {
  Addresses out;
  for (int i = from; i <= to; i++) out.push_back(In(i));
  return out;
}

// Joins the parts in the order given and drops nothing, since the expected walks depend on order.
Addresses Cat(std::initializer_list<Addresses> parts) {
  Addresses out;
  for (const Addresses& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

ControlPointAddressSetRef List(const Addresses& addresses) {
  ListAddressSet* set = new ListAddressSet();
  for (const auto& a : addresses) EXPECT_EQ(set->GetAddressList().AddTail(a), zorbel::kOK);
  return ControlPointAddressSetRef(set);
}

// The corners may come in either order: the tests pass In(9), In(0) and still expect a walk from 0
// up to 9.
ControlPointAddressSetRef Block(const ControlPointAddress& c0, const ControlPointAddress& c1) {
  BlockAddressSet* set = new BlockAddressSet();
  set->SetCorners(c0, c1);
  return ControlPointAddressSetRef(set);
}

ControlPointAddressSetRef Single(const ControlPointAddress& a) {
  return ControlPointAddressSetRef(new SingleAddressSet(a));
}

// The members are added by reference and not copied, so a test can later recognise a member by its
// pointer in the output.
ControlPointAddressSetRef Multi(std::initializer_list<ControlPointAddressSetRef> members) {
  MultiAddressSet* set = new MultiAddressSet();
  for (const auto& m : members) EXPECT_EQ(set->GetSubsets().AddTail(m), zorbel::kOK);
  return ControlPointAddressSetRef(set);
}

// Writes the list code, as a view of callback records does, but holds no address list: splitting
// and merging must treat it as an opaque set.
class ListCodedAddressSet : public IControlPointAddressSet {
 public:
  explicit ListCodedAddressSet(Addresses addresses) : mAddresses(std::move(addresses)) {}

  uint32 GetSize() const override { return uint32(mAddresses.size()); }
  const char* GetTypeName() const override { return "ListCodedAddressSet"; }
  // The first and last address exist only for a non-empty set, so this class must not be asked for
  // them when built from an empty list.
  ControlPointAddress GetFirstAddress() const override { return mAddresses.front(); }
  ControlPointAddress GetLastAddress() const override { return mAddresses.back(); }
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override {
    return ControlPointAddressSetIteratorRef(new Iterator(this, 0));
  }
  bool IsFixedSize() const override { return false; }
  // The code says list although the class is not a ListAddressSet. Code that casts on the type
  // code alone would read a list that is not there, which is what the cases using this class would
  // expose.
  uint32 TypeCode() const override { return ListAddressSet::kTypeCode; }
  zorbel::status_t Unflatten(const zorbel::uint8*, uint32) override { return zorbel::kUnimplemented; }

 private:
  // The iterator borrows the set and owns nothing, so the set must outlive it and every clone.
  class Iterator : public IControlPointAddressSetIteratorImplementation {
   public:
    Iterator(const ListCodedAddressSet* set, size_t next) : mSet(set), mNext(next) {}
    // A clone starts at the current position, not at the beginning, and then advances on its own.
    ControlPointAddressSetIteratorRef Clone() const override {
      return ControlPointAddressSetIteratorRef(new Iterator(mSet, mNext));
    }
    const ControlPointAddress* GetNext() override {
      // The pointer goes into the set's own vector and stays good as long as the set lives. At the
      // end the position no longer moves, so further calls keep returning null.
      return (mNext < mSet->mAddresses.size()) ? &mSet->mAddresses[mNext++] : nullptr;
    }

   private:
    const ListCodedAddressSet* mSet;
    size_t mNext;
  };

  Addresses mAddresses;
};

// Comparing text keeps order and repetitions significant, and a failed expectation prints readable
// addresses.
std::string Text(const Addresses& addresses) {
  std::string out;
  for (const auto& a : addresses) out += std::string(a.ToString().GetChars()) + "; ";
  return out;
}

// ---- Splitting ------------------------------------------------------------------------------

struct ExpectedPiece {
  uint32 typeCode;
  Addresses addresses;
  bool isInputMember;  // the very object of the input (or of one of its members), not a copy
};

// The outer list has one entry for each token position, and each entry is the union of its ranges.
// A position with two single-value ranges thus doubles the number of addresses, as in the indexed
// block case below, which has 1 x 10 x 2 = 20.
ControlPointAddressSetRef IndexedBlock(std::initializer_list<std::vector<IndexRange>> positions) {
  IndexedBlockAddressSet* set = new IndexedBlockAddressSet();
  for (const auto& ranges : positions) {
    IndexRangeSet p;
    for (const IndexRange& r : ranges) EXPECT_EQ(p.AddRange(r), zorbel::kOK);
    EXPECT_EQ(set->GetPositions().AddTail(p), zorbel::kOK);
  }
  return ControlPointAddressSetRef(set);
}

// Input 0-9 (token 1) by index 0-9 (token 2), cut with a maximum of 5: token 2 spans as much as
// token 1 and is later, so it is cut first into slices of 10, each of which is then halved.
std::vector<ExpectedPiece> GridPieces() {
  std::vector<ExpectedPiece> out;
  for (int j = 0; j < 10; j++)
    for (int half = 0; half < 2; half++) {
      // Token 1 covers 0 to 4 for the first half and 5 to 9 for the second, so the 100 addresses
      // come out as 20 pieces of five, with token 2 fixed within a piece.
      Addresses a;
      for (int i = half * 5; i < half * 5 + 5; i++)
        a.push_back(ControlPointAddress(CPK_Input, zorbel::uint16(i), zorbel::uint16(j)));
      out.push_back({BlockAddressSet::kTypeCode, a, false});
    }
  return out;
}

// The last token varies fastest in a walk, so each channel gives its Level and then its Mute
// before the next channel starts.
Addresses IndexedAddresses(int from, int to) {
  Addresses out;
  for (int i = from; i <= to; i++) {
    out.push_back(ControlPointAddress(CPK_Input, zorbel::uint16(i), CPK_Level));
    out.push_back(ControlPointAddress(CPK_Input, zorbel::uint16(i), CPK_Mute));
  }
  return out;
}

TEST(OptimizeAddressSetTest, SplitsEachKindIntoBoundedPieces) {
  const uint32 kList = ListAddressSet::kTypeCode;
  const uint32 kBlock = BlockAddressSet::kTypeCode;
  const uint32 kIndexed = IndexedBlockAddressSet::kTypeCode;
  struct Case {
    const char* name;
    // A factory and not a finished set, so that the table holds no set objects and each case works
    // on one of its own.
    std::function<ControlPointAddressSetRef()> make;
    uint32 max;
    zorbel::status_t status;
    std::vector<ExpectedPiece> pieces;
  };
  // A set no larger than the maximum is passed on as the same object, and a larger one is cut from
  // the front with the remainder last: 100 channels by 30 give 30, 30, 30 and 10. A maximum of 0
  // is an error only if there is something to cut, so an empty set still passes whole and a null
  // set gives no pieces. The block ending at 32767 touches the largest signed 16-bit index, where
  // stepping one past the end would wrap.
  const Case cases[] = {
      {"list by 4", [] { return List(Channels(0, 9)); }, 4, zorbel::kOK,
       {{kList, Channels(0, 3), false}, {kList, Channels(4, 7), false}, {kList, Channels(8, 9), false}}},
      {"list by its size", [] { return List(Channels(0, 9)); }, 10, zorbel::kOK, {{kList, Channels(0, 9), true}}},
      {"list by more", [] { return List(Channels(0, 9)); }, 11, zorbel::kOK, {{kList, Channels(0, 9), true}}},
      {"block by 30", [] { return Block(In(0), In(99)); }, 30, zorbel::kOK,
       {{kBlock, Channels(0, 29), false},
        {kBlock, Channels(30, 59), false},
        {kBlock, Channels(60, 89), false},
        {kBlock, Channels(90, 99), false}}},
      {"reversed block", [] { return Block(In(9), In(0)); }, 4, zorbel::kOK,
       {{kBlock, Channels(0, 3), false}, {kBlock, Channels(4, 7), false}, {kBlock, Channels(8, 9), false}}},
      {"block up to the last index", [] { return Block(In(32760), In(32767)); }, 5, zorbel::kOK,
       {{kBlock, Channels(32760, 32764), false}, {kBlock, Channels(32765, 32767), false}}},
      {"two-dimensional block", [] { return Block(ControlPointAddress(CPK_Input, 0, 0), ControlPointAddress(CPK_Input, 9, 9)); },
       5, zorbel::kOK, GridPieces()},
      {"2x2 block", [] { return Block(ControlPointAddress(CPK_Input, 0, 0), ControlPointAddress(CPK_Input, 1, 1)); }, 2,
       zorbel::kError, {}},
      {"maximum 0", [] { return List(Channels(0, 9)); }, 0, zorbel::kBadArgument, {}},
      {"maximum 0, empty set", [] { return List({}); }, 0, zorbel::kOK, {{kList, {}, true}}},
      {"maximum 0, null set", [] { return ControlPointAddressSetRef(); }, 0, zorbel::kOK, {}},
      {"list code without a list", [] { return ControlPointAddressSetRef(new ListCodedAddressSet(Channels(0, 299))); },
       200, zorbel::kOK, {{kList, Channels(0, 199), false}, {kList, Channels(200, 299), false}}},
      {"multi of a block and a list", [] { return Multi({Block(In(0), In(49)), List(Channels(100, 102))}); }, 20,
       zorbel::kOK,
       {{kBlock, Channels(0, 19), false},
        {kBlock, Channels(20, 39), false},
        {kBlock, Channels(40, 49), false},
        {kList, Channels(100, 102), true}}},
      // Slices of two addresses (Level, Mute) along the ten channels, three channels a piece.
      {"indexed block", [] { return IndexedBlock({{{-32758, -32758}}, {{0, 9}}, {{-32744, -32744}, {-32741, -32741}}}); },
       6, zorbel::kOK,
       {{kIndexed, IndexedAddresses(0, 2), false},
        {kIndexed, IndexedAddresses(3, 5), false},
        {kIndexed, IndexedAddresses(6, 8), false},
        {kIndexed, IndexedAddresses(9, 9), false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The input is held for the whole case. Pieces are compared with it by pointer, and a freed
    // input could let a new piece reuse its address and look shared.
    const ControlPointAddressSetRef input = c.make();
    std::vector<const IControlPointAddressSet*> inputObjects{input()};
    // A multi set is split member by member, so its members count as input objects too. In the
    // multi case the list of three is below the maximum of 20 and must come out as the very same
    // object.
    if (const auto* multi = dynamic_cast<const MultiAddressSet*>(input()))
      for (uint32 i = 0; i < multi->GetSubsets().GetNumItems(); i++) inputObjects.push_back(multi->GetSubsets()[i]());

    zorbel::Queue<ConstControlPointAddressSetRef> out;
    EXPECT_EQ(OptimizeAddressSet(input, out, c.max), c.status);
    // After an error only the status is checked; nothing is expected of the output queue.
    if (c.status.IsError()) continue;
    ASSERT_EQ(out.GetNumItems(), c.pieces.size());
    for (uint32 i = 0; i < out.GetNumItems(); i++) {
      SCOPED_TRACE(i);
      const IControlPointAddressSet* piece = out[i]();
      ASSERT_NE(piece, nullptr);
      EXPECT_EQ(piece->TypeCode(), c.pieces[i].typeCode);
      // The type code does not prove the class, since ListCodedAddressSet reports the same one.
      // The cast makes sure that pieces cut from such an opaque set are real lists.
      if (piece->TypeCode() == kList) {
        EXPECT_NE(dynamic_cast<const ListAddressSet*>(piece), nullptr);
      }
      EXPECT_EQ(Text(settest::Walk(*piece)), Text(c.pieces[i].addresses));
      // Identity is tested by pointer, because a copy with equal addresses would pass the text
      // comparison above.
      const bool shared = std::find(inputObjects.begin(), inputObjects.end(), piece) != inputObjects.end();
      EXPECT_EQ(shared, c.pieces[i].isInputMember);
    }
  }
}

// A set that cannot be walked has no pieces to give; saying "success" would lose its addresses.
TEST(OptimizeAddressSetTest, PassesOnTheRefusalOfAnIterator) {
  // It holds one address but claims one more than the iterable limit, so the refusal is provoked
  // without building a huge set.
  class HugeSet : public ListCodedAddressSet {
   public:
    HugeSet() : ListCodedAddressSet(Channels(0, 0)) {}
    uint32 GetSize() const override { return IControlPointAddressSet::kMaxIterableSize + 1; }
  };
  zorbel::Queue<ConstControlPointAddressSetRef> out;
  EXPECT_EQ(OptimizeAddressSet(ConstControlPointAddressSetRef(new HugeSet()), out, 200), zorbel::kTimedOut);
  EXPECT_EQ(out.GetNumItems(), 0u);

  // A block too large to count (size 0) is neither passed on whole nor cut into more pieces
  // than any queue holds.
  BlockAddressSet* uncountable = new BlockAddressSet();
  // Each of the three tokens runs from -32768 to 32767, which makes 2^48 addresses, far beyond a
  // 32-bit count. Taken at face value, the size of 0 would pass as below the maximum of 200.
  uncountable->SetCorners(ControlPointAddress(0x8000, 0x8000, 0x8000), ControlPointAddress(0x7FFF, 0x7FFF, 0x7FFF));
  EXPECT_EQ(OptimizeAddressSet(ConstControlPointAddressSetRef(uncountable), out, 200), zorbel::kTimedOut);
  EXPECT_EQ(out.GetNumItems(), 0u);
}

// ---- Merging --------------------------------------------------------------------------------

TEST(MergeAddressSetsTest, ChoosesTheResultByTheKindsOfBoth) {
  // Tells which object the target reference holds afterwards: the old target extended in place,
  // the addition taken over, or a set that is neither of them.
  enum Result { kTarget, kAddition, kNew };
  struct Case {
    const char* name;
    std::function<ControlPointAddressSetRef()> target;
    std::function<ControlPointAddressSetRef()> addition;
    Result result;
    uint32 typeCode;
    Addresses addresses;
    // Compared only when the expected result is a multi set; the other cases carry 0 as a filler.
    uint32 numMembers;  // of a multi result
  };
  const uint32 kSingle = SingleAddressSet::kTypeCode;
  const uint32 kList = ListAddressSet::kTypeCode;
  const uint32 kMulti = MultiAddressSet::kTypeCode;
  auto null = [] { return ControlPointAddressSetRef(); };
  // The target's addresses come first even when the addition is the object that survives: single 9
  // merged with the list 0, 1 gives 9, 0, 1. Nothing is sorted, so 5 and then 2 stay in that
  // order. Two multi sets join their members flat, 1 + 2 = 3, while a list joins a multi set as
  // one member. The set that only claims the list code cannot be appended to, so it is wrapped
  // together with the single in a new multi set.
  const Case cases[] = {
      {"no addition", [] { return Single(In(1)); }, null, kTarget, kSingle, {In(1)}, 0},
      {"no target", null, [] { return List(Channels(0, 2)); }, kAddition, kList, Channels(0, 2), 0},
      {"single, single", [] { return Single(In(5)); }, [] { return Single(In(2)); }, kNew, kList, {In(5), In(2)}, 0},
      {"list, list", [] { return List(Channels(0, 1)); }, [] { return List(Channels(7, 8)); }, kTarget, kList,
       Cat({Channels(0, 1), Channels(7, 8)}), 0},
      {"single, list", [] { return Single(In(9)); }, [] { return List(Channels(0, 1)); }, kAddition, kList,
       {In(9), In(0), In(1)}, 0},
      {"list, single", [] { return List(Channels(0, 1)); }, [] { return Single(In(9)); }, kTarget, kList,
       {In(0), In(1), In(9)}, 0},
      {"block, block", [] { return Block(In(0), In(2)); }, [] { return Block(In(5), In(6)); }, kNew, kMulti,
       Cat({Channels(0, 2), Channels(5, 6)}), 2},
      {"list, multi", [] { return List(Channels(7, 8)); }, [] { return Multi({Block(In(0), In(2))}); }, kAddition, kMulti,
       Cat({Channels(7, 8), Channels(0, 2)}), 2},
      {"multi, multi", [] { return Multi({Single(In(1))}); }, [] { return Multi({Single(In(2)), Single(In(3))}); }, kTarget,
       kMulti, Channels(1, 3), 3},
      {"multi, list", [] { return Multi({Single(In(1))}); }, [] { return List(Channels(4, 5)); }, kTarget, kMulti,
       {In(1), In(4), In(5)}, 2},
      {"list code without a list, single",
       [] { return ControlPointAddressSetRef(new ListCodedAddressSet(Channels(0, 1))); }, [] { return Single(In(4)); },
       kNew, kMulti, {In(0), In(1), In(4)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Not const, because the merge may point this reference at another object.
    ControlPointAddressSetRef target = c.target();
    const ControlPointAddressSetRef addition = c.addition();
    // Kept only for comparing pointers and never dereferenced, since the merge may release the old
    // target. It is null when the case has no target.
    const IControlPointAddressSet* oldTarget = target();
    ASSERT_EQ(MergeAddressSets(target, addition), zorbel::kOK);
    // This has to stop the test, because the checks below dereference the result.
    ASSERT_NE(target(), nullptr);
    switch (c.result) {
      case kTarget: EXPECT_EQ(target(), oldTarget); break;
      case kAddition: EXPECT_EQ(target(), addition()); break;
      case kNew:
        EXPECT_NE(target(), oldTarget);
        EXPECT_NE(target(), addition());
        break;
    }
    EXPECT_EQ(target()->TypeCode(), c.typeCode);
    EXPECT_EQ(Text(settest::Walk(*target())), Text(c.addresses));
    if (c.typeCode == kMulti) {
      EXPECT_EQ(static_cast<const MultiAddressSet*>(target())->GetSubsets().GetNumItems(), c.numMembers);
    }
  }
}

// ---- Compaction -----------------------------------------------------------------------------

ControlPointAddress Lvl(int index) { return ControlPointAddress(CPK_Input, CPK_Level, zorbel::uint16(index)); }

// Order and repeated indices are kept, so a case can hand over unsorted input that names an
// address twice.
Addresses Levels(std::initializer_list<int> indices) {
  Addresses out;
  for (int i : indices) out.push_back(Lvl(i));
  return out;
}

// The members of a multi set, or the set itself when it is no multi set.
std::vector<const IControlPointAddressSet*> MembersOf(const IControlPointAddressSet& set) {
  // Only one level is opened: a multi set inside a multi set would appear as a single member. The
  // pointers are borrowed, so the set must stay alive while they are in use.
  std::vector<const IControlPointAddressSet*> out;
  if (const auto* multi = dynamic_cast<const MultiAddressSet*>(&set)) {
    for (uint32 i = 0; i < multi->GetSubsets().GetNumItems(); i++) out.push_back(multi->GetSubsets()[i]());
  } else {
    out.push_back(&set);
  }
  return out;
}

// Compaction sorts the addresses, drops repeated ones and grows neighbours into blocks. Blocks of
// a single address are gathered in one list, which comes after the larger blocks.
TEST(GetCompactAddressSetTest, BuildsBlocksAndOneList) {
  struct Member {
    uint32 typeCode;
    Addresses addresses;
  };
  const uint32 kList = ListAddressSet::kTypeCode;
  const uint32 kBlock = BlockAddressSet::kTypeCode;
  const uint32 kMulti = MultiAddressSet::kTypeCode;
  struct Case {
    const char* name;
    Addresses input;
    uint32 typeCode;
    // When the result is a multi set these are its members in order; otherwise the one entry
    // describes the result itself.
    std::vector<Member> members;  // of a multi result, or the result alone
  };
  // Indices 1, 2, 3, 7 give the block 1 to 3 and a list with 7, and a multi set is needed only
  // because there are two members. In the case of two categories the Level block comes first
  // although its addresses were added last, because the output follows address order. Empty input
  // gives a multi set without members and not null.
  const Case cases[] = {
      {"block and a stray", Levels({1, 2, 3, 7}), kMulti, {{kBlock, Levels({1, 2, 3})}, {kList, Levels({7})}}},
      {"one run", Levels({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), kBlock,
       {{kBlock, Levels({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})}}},
      {"unordered, twice named", Levels({3, 1, 2, 3, 2}), kBlock, {{kBlock, Levels({1, 2, 3})}}},
      {"only strays", Levels({9, 5, 1}), kList, {{kList, Levels({1, 5, 9})}}},
      {"two categories", Cat({Channels(4, 6), Levels({0, 1})}), kMulti,
       {{kBlock, Levels({0, 1})}, {kBlock, Channels(4, 6)}}},
      {"empty", {}, kMulti, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ControlPointAddressSetRef input = List(c.input);
    const ControlPointAddressSetRef compact = GetCompactAddressSet(*input);
    ASSERT_NE(compact(), nullptr);
    EXPECT_EQ(compact()->TypeCode(), c.typeCode);
    // A multi result is opened even if it is empty, which leaves no members to compare. Any other
    // result is compared as its own single member.
    const auto members = (c.typeCode == kMulti) ? MembersOf(*compact()) : std::vector<const IControlPointAddressSet*>{compact()};
    ASSERT_EQ(members.size(), c.members.size());
    for (size_t i = 0; i < members.size(); i++) {
      SCOPED_TRACE(i);
      EXPECT_EQ(members[i]->TypeCode(), c.members[i].typeCode);
      EXPECT_EQ(Text(settest::Walk(*members[i])), Text(c.members[i].addresses));
    }
  }
}

TEST(GetCompactAddressSetTest, RefusesSetsItCannotWalkWhole) {
  // The set yields three addresses whatever size it claims. With a claim of 5 the walk ends early
  // and is a logic error; with a claim above the iterable limit the walk is refused before it
  // starts.
  class ShortSet : public ListCodedAddressSet {  // promises more addresses than it yields
   public:
    explicit ShortSet(uint32 size) : ListCodedAddressSet(Channels(0, 2)), mSize(size) {}
    uint32 GetSize() const override { return mSize; }

   private:
    uint32 mSize;
  };
  const struct {
    uint32 claimedSize;
    zorbel::status_t status;
  } cases[] = {
      {5, zorbel::kLogicError},
      {IControlPointAddressSet::kMaxIterableSize + 1, zorbel::kTimedOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.claimedSize);
    const ShortSet set(c.claimedSize);
    // Starts out null and must still be null after the failure, so a caller never receives part of
    // a set.
    ControlPointAddressSetRef compact;
    EXPECT_EQ(GetCompactAddressAndValueSets(set, nullptr, compact, nullptr), c.status);
    EXPECT_EQ(compact(), nullptr);
    // The short form has no status to return, so a null reference is its only sign of failure.
    EXPECT_EQ(GetCompactAddressSet(set)(), nullptr);
  }
}

// Each address with the value a paired walk gives it.
std::string PairedText(const IControlPointAddressSet& addresses, const IControlPointValueSet& values) {
  const Addresses a = settest::Walk(addresses);
  // Asks for exactly as many values as there are addresses, so a value set that repeats its last
  // value is read out to full length.
  const std::vector<ControlPointValue> v = valuetest::Take(values, a.size());
  EXPECT_EQ(v.size(), a.size());
  std::string out;
  // The loop checks both lengths because the expectation above reports a mismatch without
  // stopping.
  for (size_t i = 0; i < a.size() && i < v.size(); i++)
    out += std::string(a[i].ToString().GetChars()) + "=" + v[i].ToString().GetChars() + "; ";
  return out;
}

// This form is for the expected side of a table. It needs at least one value for each address and
// does not check for it.
std::string PairedText(const Addresses& a, const std::vector<ControlPointValue>& v) {
  std::string out;
  for (size_t i = 0; i < a.size(); i++)
    out += std::string(a[i].ToString().GetChars()) + "=" + v[i].ToString().GetChars() + "; ";
  return out;
}

// Addresses may share a block only if their values are equal, so the values decide where blocks
// end as much as the addresses do.
TEST(GetCompactAddressAndValueSetsTest, ValuesLineUpWithTheCompactAddresses) {
  const ControlPointValue half(0.5f), one(1.0f);
  struct Case {
    const char* name;
    Addresses addresses;
    std::vector<ControlPointValue> values;
    uint32 addressType;
    uint32 valueType;
    // The compact addresses in walk order, with the value each carries.
    Addresses compactAddresses;
    std::vector<ControlPointValue> compactValues;
  };
  // In the first case 0 to 2 share a value and form a block, while 3 has its own value and goes to
  // the list. With half, one, half no two neighbours agree, so all three addresses stay single and
  // the result is one list. A value set holding just one value covers all four addresses, which
  // therefore become one block.
  const Case cases[] = {
      {"a block per value", Levels({0, 1, 2, 3}), {half, half, half, one}, MultiAddressSet::kTypeCode,
       MultiValueSet::kTypeCode, Levels({0, 1, 2, 3}), {half, half, half, one}},
      // Grown in value order, the blocks still come out in address order.
      {"interleaved values", Levels({0, 5, 1, 6}), {one, half, one, half}, MultiAddressSet::kTypeCode,
       MultiValueSet::kTypeCode, Levels({0, 1, 5, 6}), {one, one, half, half}},
      {"a short value set repeats its last value", Levels({0, 1, 2, 3}), {half}, BlockAddressSet::kTypeCode,
       ListValueSet::kTypeCode, Levels({0, 1, 2, 3}), {half, half, half, half}},
      {"equal values only merge", Levels({0, 1, 2}), {half, one, half}, ListAddressSet::kTypeCode,
       ListValueSet::kTypeCode, Levels({0, 1, 2}), {half, one, half}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ControlPointAddressSetRef input = List(c.addresses);
    const testsets::TestValueSet values(c.values);
    ControlPointAddressSetRef compact;
    ControlPointValueSetRef compactValues;
    ASSERT_EQ(GetCompactAddressAndValueSets(*input, &values, compact, &compactValues), zorbel::kOK);
    ASSERT_NE(compact(), nullptr);
    ASSERT_NE(compactValues(), nullptr);
    EXPECT_EQ(compact()->TypeCode(), c.addressType);
    EXPECT_EQ(compactValues()->TypeCode(), c.valueType);
    // Pairs are compared and not the two sets separately, because both could hold the right
    // content and still be out of step with each other.
    EXPECT_EQ(PairedText(*compact(), *compactValues()), PairedText(c.compactAddresses, c.compactValues));
    // The blocks handed out keep no pointer into the compactor's own storage.
    for (const IControlPointAddressSet* member : MembersOf(*compact())) {
      if (const auto* block = dynamic_cast<const BlockAddressSet*>(member)) {
        EXPECT_EQ(block->GetAssociatedValue(), nullptr);
      }
    }
  }
}

// The block's member on the value side is one value that stands for the whole block.
TEST(GetCompactAddressAndValueSetsTest, ABlockCarriesItsValueOnceWithTheBlockSize) {
  // Addresses 0 to 2 share 0.5 and become a block; 9 carries the integer 4 and becomes the list.
  // The value side therefore has two members in the same order.
  const ControlPointAddressSetRef input = List(Levels({0, 1, 2, 9}));
  const testsets::TestValueSet values({ControlPointValue(0.5f), ControlPointValue(0.5f), ControlPointValue(0.5f),
                                       ControlPointValue(zorbel::int32(4))});
  ControlPointAddressSetRef compact;
  ControlPointValueSetRef compactValues;
  ASSERT_EQ(GetCompactAddressAndValueSets(*input, &values, compact, &compactValues), zorbel::kOK);
  const auto* multiValues = dynamic_cast<const MultiValueSet*>(compactValues());
  ASSERT_NE(multiValues, nullptr);
  ASSERT_EQ(multiValues->GetSubsets().GetNumItems(), 2u);
  const auto* blockValues = dynamic_cast<const ListValueSet*>(multiValues->GetSubsets()[0]());
  ASSERT_NE(blockValues, nullptr);
  ASSERT_EQ(blockValues->GetValueList().GetNumItems(), 1u);
  EXPECT_EQ(blockValues->GetValueList()[0], ControlPointValue(0.5f));
  // The value side stores 0.5 once. Repeat index 0 together with a reported size of 3 makes that
  // one entry stand for all three addresses, so the next member's values still line up with the
  // addresses after the block.
  EXPECT_EQ(blockValues->GetRepeatIndex(), 0);
  EXPECT_EQ(blockValues->GetReportedSize(), 3);
  // Starts at 0 so that the 3 checked below can only come from the call.
  uint32 size = 0;
  EXPECT_EQ(blockValues->GetSize(size), zorbel::kOK);
  EXPECT_EQ(size, 3u);
}

// The value output is asked for although no values are passed in, and it must still be set, so a
// caller can use both results without a null check.
TEST(GetCompactAddressAndValueSetsTest, AnEmptySetGivesEmptyMultiSets) {
  const ControlPointAddressSetRef input = List({});
  ControlPointAddressSetRef compact;
  ControlPointValueSetRef compactValues;
  ASSERT_EQ(GetCompactAddressAndValueSets(*input, nullptr, compact, &compactValues), zorbel::kOK);
  ASSERT_NE(compact(), nullptr);
  ASSERT_NE(compactValues(), nullptr);
  EXPECT_EQ(compact()->TypeCode(), MultiAddressSet::kTypeCode);
  EXPECT_EQ(compact()->GetSize(), 0u);
  EXPECT_EQ(compactValues()->TypeCode(), MultiValueSet::kTypeCode);
}

}  // namespace

// ---- Compaction against its definition, on random sets ----------------------------------------
namespace {

// A compact result member by member: blocks by their corners, lists by their addresses, value
// members by their values, repeat index and reported size; "one" when it is no multi set.
std::vector<std::string> Described(const IControlPointAddressSet& addresses, const IControlPointValueSet* values) {
  // Unlike a comparison of walks, this shows how the addresses were grouped: a block and a list
  // with the same addresses give different text.
  std::vector<std::string> out;
  out.push_back(dynamic_cast<const MultiAddressSet*>(&addresses) ? "multi" : "one");
  for (const IControlPointAddressSet* member : MembersOf(addresses)) {
    if (const auto* block = dynamic_cast<const BlockAddressSet*>(member)) {
      out.push_back(std::string("block ") + block->GetCorner(0).ToString().GetChars() + " .. " +
                    block->GetCorner(1).ToString().GetChars());
    } else if (const auto* list = dynamic_cast<const ListAddressSet*>(member)) {
      std::string text = "list";
      for (uint32 i = 0; i < list->GetAddressList().GetNumItems(); i++)
        text += std::string(" ") + list->GetAddressList()[i].ToString().GetChars();
      out.push_back(text);
    } else {
      // A member of an unexpected kind gets a line of its own, so it causes a mismatch and does
      // not vanish from the comparison.
      out.push_back("other");
    }
  }
  // Without values the description ends after the address members, just as the expected
  // description does.
  if (values == nullptr) return out;
  std::vector<const IControlPointValueSet*> valueMembers;
  if (const auto* multi = dynamic_cast<const MultiValueSet*>(values)) {
    for (uint32 i = 0; i < multi->GetSubsets().GetNumItems(); i++) valueMembers.push_back(multi->GetSubsets()[i]());
  } else {
    valueMembers.push_back(values);
  }
  for (const IControlPointValueSet* member : valueMembers) {
    const auto* list = dynamic_cast<const ListValueSet*>(member);
    if (list == nullptr) {
      out.push_back("other values");
      continue;
    }
    std::string text = "values";
    for (uint32 i = 0; i < list->GetValueList().GetNumItems(); i++)
      text += std::string(" ") + list->GetValueList()[i].ToString().GetChars();
    // The repeat index and the size tell a value that stands for a block from a list with one
    // value for each address, even where both hold the same single value.
    out.push_back(text + " repeat " + std::to_string(list->GetRepeatIndex()) + " size " +
                  std::to_string(list->GetReportedSize()));
  }
  return out;
}

// The compaction as defined, step by step with the library's building blocks only: pairs with
// interned values, Queue::Sort with the pairs' comparator, blocks grown with MergeWith, the
// block merge as defined, and the result described as Described describes it.
std::vector<std::string> CompactedByDefinition(const Addresses& addresses, const std::vector<ControlPointValue>* values) {
  // Each distinct value is held by its own pointer, so its location stays fixed when the vector
  // grows. The pairs and blocks below keep raw pointers to these values, which live until the
  // function returns.
  std::vector<std::unique_ptr<ControlPointValue>> interned;
  std::vector<ControlPointAddressAndValuePointer> pairs;
  // It is declared outside the loop because it carries the last value forward once the values run
  // out. With no values at all, each address gets the default value.
  ControlPointValue current;
  for (size_t i = 0; i < addresses.size(); i++) {
    if (values && i < values->size()) current = (*values)[i];
    const ControlPointValue* value = nullptr;
    // Equal values are made to share one pointer, so later steps can compare pointers in place of
    // values. The two entries of 0.5 in the pool below thus end up as one value.
    for (const auto& v : interned)
      if (*v == current) value = v.get();
    if (value == nullptr) {
      interned.emplace_back(new ControlPointValue(current));
      value = interned.back().get();
    }
    pairs.emplace_back(addresses[i], value);
  }
  zorbel::Queue<ControlPointAddressAndValuePointer*> sorted;
  // Pointers into the vector are taken only now that it is complete, because adding another pair
  // could move the earlier ones.
  for (auto& p : pairs) EXPECT_EQ(sorted.AddTail(&p), zorbel::kOK);
  // Sorting brings pairs that can form a block next to each other, so the growing step below needs
  // to look at the latest block only.
  sorted.Sort(&ControlPointAddressAndValuePointer::Compare);

  zorbel::Queue<ControlPointAddressSetRef> blocks, merged;
  BlockAddressSet* last = nullptr;
  for (uint32 i = 0; i < sorted.GetNumItems(); i++) {
    const ControlPointAddressAndValuePointer& pair = *sorted[i];
    BlockAddressSet one;
    one.SetCorners(pair.GetAddress(), pair.GetAddress());
    // The order of the tests matters: MergeWith changes the block when it succeeds, so it may run
    // only after the values are known to be the same. A repeated address is absorbed here as well,
    // since the block already covers it.
    if (last && last->GetAssociatedValue() == pair.GetValue() && last->MergeWith(one).IsOK()) continue;
    last = new BlockAddressSet(one);
    last->SetAssociatedValue(pair.GetValue());
    // The queue's reference now owns the block, and last stays usable as a plain pointer for as
    // long as the queue holds it.
    EXPECT_EQ(blocks.AddTail(ControlPointAddressSetRef(last)), zorbel::kOK);
  }
  // Growing along the sorted order joins only runs, and this step merges whole blocks with each
  // other. The last argument tells it whether values take part.
  blockmerge::MergeByDefinition(blocks, merged, values != nullptr);

  std::vector<std::string> members, valueMembers;
  std::string list = "list", listValues = "values";
  uint32 listed = 0;
  for (uint32 i = 0; i < merged.GetNumItems(); i++) {
    const auto* block = dynamic_cast<const BlockAddressSet*>(merged[i]());
    const uint32 size = block->GetSize();
    const std::string value = block->GetAssociatedValue()->ToString().GetChars();
    // Blocks of one address are collected across the whole result and not written in place, which
    // is why their list follows all the larger blocks.
    if (size == 1) {
      list += std::string(" ") + block->GetCorner(0).ToString().GetChars();
      listValues += " " + value;
      listed++;
    } else if (size > 1) {
      members.push_back(std::string("block ") + block->GetCorner(0).ToString().GetChars() + " .. " +
                        block->GetCorner(1).ToString().GetChars());
      // The value of a block is written once with repeat index 0 and the block's size, so a block
      // of three addresses ends in "repeat 0 size 3".
      valueMembers.push_back("values " + value + " repeat 0 size " + std::to_string(size));
    }
  }
  if (listed > 0) {
    members.push_back(list);
    // The list has one value for each address and repeats none, so its repeat index and reported
    // size are both -1.
    valueMembers.push_back(listValues + " repeat -1 size -1");
  }
  // Only exactly one member is handed out bare. No members at all count as a multi set, which
  // agrees with the empty case tested earlier.
  std::vector<std::string> out{members.size() == 1 ? "one" : "multi"};
  out.insert(out.end(), members.begin(), members.end());
  if (values) out.insert(out.end(), valueMembers.begin(), valueMembers.end());
  return out;
}

}  // namespace

// Scattered addresses of a few categories over small ranges, some named twice, with no values
// or with a few values (equal ones among them, a NaN now and then, a value set shorter than the
// addresses): the compaction gives what its definition gives.
TEST(GetCompactAddressAndValueSetsTest, EqualsTheDefinitionOnRandomSets) {
  // The fixed seed repeats the same rounds in each run, so the round number in a failure is enough
  // to find the case again. Another standard library may draw other numbers, since the
  // distribution's method is not prescribed.
  std::mt19937 rng(20261215);
  // Both bounds are included, so uniform(0, 2) can give 0, 1 or 2.
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Entry 3 repeats entry 0, so equal values also arrive from different places. The NaN has to
  // stay last, because a round without NaN simply draws from indices 0 to 3.
  const ControlPointValue pool[] = {ControlPointValue(0.5f), ControlPointValue(1.0f), ControlPointValue(zorbel::int32(4)),
                                    ControlPointValue(0.5f), ControlPointValue(std::numeric_limits<float>::quiet_NaN())};
  for (int round = 0; round < 300; round++) {
    SCOPED_TRACE(round);
    Addresses addresses;
    // Each tenth round may have up to 1200 addresses and the others up to 120. A count of 0 is
    // possible too and covers the empty set.
    const int count = uniform(0, round % 10 == 0 ? 1200 : 120);
    // At most 41 indices in each category keep the addresses dense, so runs, gaps and repeated
    // addresses all turn up.
    const int span = uniform(2, 40);
    for (int i = 0; i < count; i++) {
      const int category = uniform(0, 2);
      const zorbel::uint16 index = zorbel::uint16(uniform(0, span));
      if (category == 0) addresses.push_back(ControlPointAddress(CPK_Input, CPK_Level, index));
      if (category == 1) addresses.push_back(ControlPointAddress(CPK_Input, CPK_Mute, index));
      // The index is spread over two tokens, 16 becoming 2 and 2, so this category fills a grid
      // seven wide and gives the merge step blocks in two dimensions.
      if (category == 2)
        addresses.push_back(ControlPointAddress(CPK_MatrixRow, CPK_Output, CPK_Level, index % 7, zorbel::uint16(index / 7)));
    }
    const bool withValues = uniform(0, 1) == 1;
    const bool withNaN = uniform(0, 4) == 0;
    std::vector<ControlPointValue> values;
    // About one round in four has values for only half the addresses, so the last value must carry
    // over the rest. With a single address the half is 0, and the default value is used.
    const int numValues = uniform(0, 3) == 0 ? count / 2 : count;
    for (int i = 0; i < numValues; i++) values.push_back(pool[uniform(0, withNaN ? 4 : 3)]);

    const ControlPointAddressSetRef input = List(addresses);
    const testsets::TestValueSet valueSet(values);
    ControlPointAddressSetRef compact;
    ControlPointValueSetRef compactValues;
    // Without values both pointers are null, so the compaction is asked for addresses only,
    // although the value set was built.
    ASSERT_EQ(GetCompactAddressAndValueSets(*input, withValues ? &valueSet : nullptr, compact,
                                            withValues ? &compactValues : nullptr),
              zorbel::kOK);
    // Both sides are compared member by member, so a correct walk with other block limits, another
    // order or another choice between block and list would still fail.
    EXPECT_EQ(Described(*compact(), withValues ? compactValues() : nullptr),
              CompactedByDefinition(addresses, withValues ? &values : nullptr));
  }
}
