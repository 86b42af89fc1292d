// Splitting address sets into bounded pieces, merging one set into another, and compacting
// scattered addresses (with and without values) into blocks plus a list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SetTestSupport.h"
#include "ValueSetTestSupport.h"
#include "controlpoints/AddressSetUtilityFunctions.h"
#include "controlpoints/BlockAddressSet.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/IndexedBlockAddressSet.h"
#include "controlpoints/ListAddressSet.h"
#include "controlpoints/MultiAddressSet.h"
#include "controlpoints/SingleAddressSet.h"

using namespace orvacommon;
using zorbel::uint32;

namespace {

using Addresses = std::vector<ControlPointAddress>;

ControlPointAddress In(int channel) { return ControlPointAddress(CPK_Input, zorbel::uint16(channel), CPK_Level); }

Addresses Channels(int from, int to) {
  Addresses out;
  for (int i = from; i <= to; i++) out.push_back(In(i));
  return out;
}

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

ControlPointAddressSetRef Block(const ControlPointAddress& c0, const ControlPointAddress& c1) {
  BlockAddressSet* set = new BlockAddressSet();
  set->SetCorners(c0, c1);
  return ControlPointAddressSetRef(set);
}

ControlPointAddressSetRef Single(const ControlPointAddress& a) {
  return ControlPointAddressSetRef(new SingleAddressSet(a));
}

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
  ControlPointAddress GetFirstAddress() const override { return mAddresses.front(); }
  ControlPointAddress GetLastAddress() const override { return mAddresses.back(); }
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override {
    return ControlPointAddressSetIteratorRef(new Iterator(this, 0));
  }
  bool IsFixedSize() const override { return false; }
  uint32 TypeCode() const override { return ListAddressSet::kTypeCode; }
  zorbel::status_t Unflatten(const zorbel::uint8*, uint32) override { return zorbel::kUnimplemented; }

 private:
  class Iterator : public IControlPointAddressSetIteratorImplementation {
   public:
    Iterator(const ListCodedAddressSet* set, size_t next) : mSet(set), mNext(next) {}
    ControlPointAddressSetIteratorRef Clone() const override {
      return ControlPointAddressSetIteratorRef(new Iterator(mSet, mNext));
    }
    const ControlPointAddress* GetNext() override {
      return (mNext < mSet->mAddresses.size()) ? &mSet->mAddresses[mNext++] : nullptr;
    }

   private:
    const ListCodedAddressSet* mSet;
    size_t mNext;
  };

  Addresses mAddresses;
};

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
      Addresses a;
      for (int i = half * 5; i < half * 5 + 5; i++)
        a.push_back(ControlPointAddress(CPK_Input, zorbel::uint16(i), zorbel::uint16(j)));
      out.push_back({BlockAddressSet::kTypeCode, a, false});
    }
  return out;
}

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
    std::function<ControlPointAddressSetRef()> make;
    uint32 max;
    zorbel::status_t status;
    std::vector<ExpectedPiece> pieces;
  };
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
    const ControlPointAddressSetRef input = c.make();
    std::vector<const IControlPointAddressSet*> inputObjects{input()};
    if (const auto* multi = dynamic_cast<const MultiAddressSet*>(input()))
      for (uint32 i = 0; i < multi->GetSubsets().GetNumItems(); i++) inputObjects.push_back(multi->GetSubsets()[i]());

    zorbel::Queue<ConstControlPointAddressSetRef> out;
    EXPECT_EQ(OptimizeAddressSet(input, out, c.max), c.status);
    if (c.status.IsError()) continue;
    ASSERT_EQ(out.GetNumItems(), c.pieces.size());
    for (uint32 i = 0; i < out.GetNumItems(); i++) {
      SCOPED_TRACE(i);
      const IControlPointAddressSet* piece = out[i]();
      ASSERT_NE(piece, nullptr);
      EXPECT_EQ(piece->TypeCode(), c.pieces[i].typeCode);
      if (piece->TypeCode() == kList) {
        EXPECT_NE(dynamic_cast<const ListAddressSet*>(piece), nullptr);
      }
      EXPECT_EQ(Text(settest::Walk(*piece)), Text(c.pieces[i].addresses));
      const bool shared = std::find(inputObjects.begin(), inputObjects.end(), piece) != inputObjects.end();
      EXPECT_EQ(shared, c.pieces[i].isInputMember);
    }
  }
}

// A set that cannot be walked has no pieces to give; saying "success" would lose its addresses.
TEST(OptimizeAddressSetTest, PassesOnTheRefusalOfAnIterator) {
  class HugeSet : public ListCodedAddressSet {
   public:
    HugeSet() : ListCodedAddressSet(Channels(0, 0)) {}
    uint32 GetSize() const override { return IControlPointAddressSet::kMaxIterableSize + 1; }
  };
  zorbel::Queue<ConstControlPointAddressSetRef> out;
  EXPECT_EQ(OptimizeAddressSet(ConstControlPointAddressSetRef(new HugeSet()), out, 200), zorbel::kTimedOut);
  EXPECT_EQ(out.GetNumItems(), 0u);
}

// ---- Merging --------------------------------------------------------------------------------

TEST(MergeAddressSetsTest, ChoosesTheResultByTheKindsOfBoth) {
  enum Result { kTarget, kAddition, kNew };
  struct Case {
    const char* name;
    std::function<ControlPointAddressSetRef()> target;
    std::function<ControlPointAddressSetRef()> addition;
    Result result;
    uint32 typeCode;
    Addresses addresses;
    uint32 numMembers;  // of a multi result
  };
  const uint32 kSingle = SingleAddressSet::kTypeCode;
  const uint32 kList = ListAddressSet::kTypeCode;
  const uint32 kMulti = MultiAddressSet::kTypeCode;
  auto null = [] { return ControlPointAddressSetRef(); };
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
    ControlPointAddressSetRef target = c.target();
    const ControlPointAddressSetRef addition = c.addition();
    const IControlPointAddressSet* oldTarget = target();
    ASSERT_EQ(MergeAddressSets(target, addition), zorbel::kOK);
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

}  // namespace
