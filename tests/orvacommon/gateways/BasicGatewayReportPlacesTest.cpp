// A value report larger than the hub's held records: delivered by the places of the held
// addresses instead of a walk over every address the sender states. Both roads tell the same
// subscribers the same values in the same order, inside and outside an update batch, and a block
// at the iteration bound costs what the held records cost.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GatewayTestSupport.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/IndexedBlockAddressSet.h"
#include "controlpoints/sets/MultiAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"

using namespace orvacommon;
using namespace gwtest;
using zorbel::int16;
using zorbel::uint64;

namespace {

/** A set seen through counters: the addresses its walks hand out and the place lookups asked of
 *  it. One that does not tell places (GetPlaceLookupCost 0) can only be walked. */
class ObservedAddressSet : public IControlPointAddressSet {
 public:
  ObservedAddressSet(const ConstControlPointAddressSetRef& inner, bool tellsPlaces)
      : mInner(inner), mTellsPlaces(tellsPlaces) {}

  uint32 GetSize() const override { return mInner()->GetSize(); }
  bool IsTooLargeToCount() const override { return mInner()->IsTooLargeToCount(); }
  const char* GetTypeName() const override { return "ObservedAddressSet"; }
  ControlPointAddress GetFirstAddress() const override { return mInner()->GetFirstAddress(); }
  ControlPointAddress GetLastAddress() const override { return mInner()->GetLastAddress(); }
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override {
    ControlPointAddressSetIteratorRef inner;
    if (mInner()->GetIterator(inner).IsError()) return ControlPointAddressSetIteratorRef();
    return ControlPointAddressSetIteratorRef(new Iterator(inner, steps));
  }
  uint32 GetPlaceLookupCost() const override { return mTellsPlaces ? mInner()->GetPlaceLookupCost() : 0; }
  bool FindPlaces(const ControlPointAddress& a, uint32 firstPlace, uint32 maxPlaces,
                  zorbel::Queue<uint32>& places) const override {
    lookups++;
    return mTellsPlaces && mInner()->FindPlaces(a, firstPlace, maxPlaces, places);
  }
  bool IsFixedSize() const override { return false; }
  uint32 TypeCode() const override { return mInner()->TypeCode(); }
  status_t Unflatten(const zorbel::uint8*, uint32) override { return zorbel::kUnimplemented; }

  mutable uint64 steps = 0;    // addresses handed out by every walk
  mutable uint64 lookups = 0;  // FindPlaces calls

 private:
  class Iterator : public IControlPointAddressSetIteratorImplementation {
   public:
    Iterator(const ControlPointAddressSetIteratorRef& inner, uint64& steps) : mInner(inner), mSteps(steps) {}
    ControlPointAddressSetIteratorRef Clone() const override { return ControlPointAddressSetIteratorRef(); }
    const ControlPointAddress* GetNext() override {
      const ControlPointAddress* a = mInner()->GetNext();
      if (a != nullptr) mSteps++;
      return a;
    }

   private:
    ControlPointAddressSetIteratorRef mInner;
    uint64& mSteps;
  };

  ConstControlPointAddressSetRef mInner;
  bool mTellsPlaces;
};

/** A value set seen through counters: values stepped to and skips asked of its walks. */
class ObservedValueSet : public IControlPointValueSet {
 public:
  explicit ObservedValueSet(const ConstControlPointValueSetRef& inner) : mInner(inner) {}
  status_t GetSize(uint32& count) const override { return mInner()->GetSize(count); }
  const char* GetTypeName() const override { return "ObservedValueSet"; }
  ControlPointValueSetIteratorRef CreateIteratorImplementation() const override {
    ControlPointValueSetIteratorRef inner;
    if (mInner()->GetIterator(inner).IsError()) return ControlPointValueSetIteratorRef();
    return ControlPointValueSetIteratorRef(new Iterator(inner, *this));
  }
  bool IsFixedSize() const override { return false; }
  uint32 TypeCode() const override { return mInner()->TypeCode(); }
  uint32 FlattenedSize() const override { return mInner()->FlattenedSize(); }
  void Flatten(zorbel::uint8* buffer) const override { mInner()->Flatten(buffer); }
  status_t Unflatten(const zorbel::uint8*, uint32) override { return zorbel::kUnimplemented; }

  mutable uint64 nexts = 0;
  mutable uint64 skips = 0;

 private:
  class Iterator : public IControlPointValueSetIteratorImplementation {
   public:
    Iterator(const ControlPointValueSetIteratorRef& inner, const ObservedValueSet& set) : mInner(inner), mSet(set) {}
    ControlPointValueSetIteratorRef Clone() const override { return ControlPointValueSetIteratorRef(); }
    const ControlPointValue* GetNext() override {
      mSet.nexts++;
      return mInner()->GetNext();
    }
    uint32 Skip(uint32 count) override {
      mSet.skips++;
      return mInner()->Skip(count);
    }

   private:
    ControlPointValueSetIteratorRef mInner;
    const ObservedValueSet& mSet;
  };

  ConstControlPointValueSetRef mInner;
};

ControlPointAddress Trim(zorbel::uint16 i, zorbel::uint16 j = 0) {
  return ControlPointAddress(CPK_Input, CPK_Trim, i, j);
}

ConstControlPointAddressSetRef Block(const ControlPointAddress& from, const ControlPointAddress& to) {
  BlockAddressSet* block = new BlockAddressSet();
  block->SetCorners(from, to);
  return ConstControlPointAddressSetRef(block);
}

/** Input Trim with these index ranges at position 2 (and 0 at position 3). */
ConstControlPointAddressSetRef Indexed(const std::vector<IndexRange>& ranges) {
  IndexedBlockAddressSet* set = new IndexedBlockAddressSet();
  for (zorbel::uint16 keyword : {CPK_Input, CPK_Trim}) {
    IndexRangeSet position;
    EXPECT_EQ(position.AddRange(IndexRange(int16(keyword), int16(keyword))), zorbel::kOK);
    EXPECT_EQ(set->GetPositions().AddTail(position), zorbel::kOK);
  }
  IndexRangeSet indices;
  for (const IndexRange& r : ranges) EXPECT_EQ(indices.AddRange(r), zorbel::kOK);
  EXPECT_EQ(set->GetPositions().AddTail(indices), zorbel::kOK);
  return ConstControlPointAddressSetRef(set);
}

/** Values 0, 1, 2, ... count - 1, then round again from repeatIndex; reported as size (-1: no end). */
ConstControlPointValueSetRef Counting(int count, zorbel::int32 repeatIndex = 0, zorbel::int32 size = -1) {
  ListValueSet* set = new ListValueSet();
  for (int i = 0; i < count; i++) EXPECT_EQ(set->GetValueList().AddTail(ControlPointValue(float(i))), zorbel::kOK);
  set->SetRepeatIndex(repeatIndex);
  set->SetReportedSize(size);
  return ConstControlPointValueSetRef(set);
}

/** A hub with what an instance holds: Input Trim 0 to 4 and Input Trim 40, the last three holding
 *  a value before the report (their first server value after subscribing is dropped), and a
 *  subscriber that may subscribe Input Trim 6 from inside a notice. */
struct Side {
  explicit Side(bool reactionSubscribes) : hub(&upstream) {
    FactoryProbe::Get() = FactoryProbe();
    hub.NotifyUpstreamConnected();
    subscriber.ChangeGateway(&hub, true);
    EXPECT_EQ(hub.AddMixerSubscription(List({Trim(0), Trim(1), Trim(2), Trim(3), Trim(4), Trim(40)}), &subscriber),
              zorbel::kOK);
    for (zorbel::uint16 held : {3, 4, 40}) hub.GetCallbackRecord(Trim(held))->StoreValue(ControlPointValue(-1.0f));
    if (reactionSubscribes) {
      subscriber.onUpdate = [this](const ControlPointAddress& a, const ControlPointValue&) {
        if (a == Trim(1)) (void)hub.AddMixerSubscription(SingleAddressSet(Trim(6)), &subscriber);
      };
    }
    subscriber.Forget();
  }
  ~Side() { subscriber.ChangeGateway(nullptr, false); }
  /** What the subscriber heard, one line per notice. */
  std::vector<std::string> Heard() const {
    std::vector<std::string> lines;
    size_t u = 0;
    for (const std::string& line : subscriber.log)
      lines.push_back(line == "batch end" ? line : line + " = " + subscriber.updates[u++].value.ToString(false).GetChars());
    return lines;
  }

  RecordingGateway upstream;
  TestHub hub;
  RecordingSubscriber subscriber;
};

enum class Road { kInStep, kByPlace };

struct ReportCase {
  const char* name;
  std::function<ConstControlPointAddressSetRef()> addresses;
  std::function<ConstControlPointValueSetRef()> values;
  Road road;                        // the road the hub takes for the set as it is
  bool reactionSubscribes = false;  // outside a batch, a notice subscribes Input Trim 6
};

TEST(BasicGatewayReportPlacesTest, BothRoadsTellTheSameValuesInTheSameOrder) {
  const ReportCase kCases[] = {
      {"single", [] { return ConstControlPointAddressSetRef(new SingleAddressSet(Trim(1))); },
       [] { return Counting(1); }, Road::kInStep},
      {"list with repeats", [] { return ConstControlPointAddressSetRef(new ListAddressSet(List({Trim(2), Trim(9), Trim(2), Trim(3)}))); },
       [] { return Counting(4); }, Road::kInStep},
      // Six records: a block of six is walked, one of seven asked for places.
      {"block as large as the records", [] { return Block(Trim(0), Trim(5)); }, [] { return Counting(9); },
       Road::kInStep},
      {"block one larger", [] { return Block(Trim(0), Trim(6)); }, [] { return Counting(9); }, Road::kByPlace},
      {"block downwards", [] { return Block(Trim(60), Trim(0)); }, [] { return Counting(7, 2); }, Road::kByPlace},
      {"block of two positions", [] { return Block(Trim(0, 0), Trim(50, 3)); }, [] { return Counting(13, 5); },
       Road::kByPlace},
      {"indexed block", [] { return Indexed({IndexRange(30, 79), IndexRange(0, 3)}); }, [] { return Counting(25); },
       Road::kByPlace},
      {"indexed block that repeats addresses", [] { return Indexed({IndexRange(0, 4), IndexRange(3, 40), IndexRange(1, 3)}); },
       [] { return Counting(50, 7); }, Road::kByPlace},
      {"multi of blocks and a list",
       [] {
         MultiAddressSet* multi = new MultiAddressSet();
         EXPECT_EQ(multi->GetSubsets().AddTail(Block(Trim(2), Trim(30))), zorbel::kOK);
         EXPECT_EQ(multi->GetSubsets().AddTail(ConstControlPointAddressSetRef(new ListAddressSet(Trim(40), Trim(0)))), zorbel::kOK);
         EXPECT_EQ(multi->GetSubsets().AddTail(Block(Trim(10), Trim(0))), zorbel::kOK);
         return ConstControlPointAddressSetRef(multi);
       },
       [] { return Counting(3); }, Road::kByPlace},
      {"values that run out", [] { return Block(Trim(0), Trim(40)); }, [] { return Counting(5, 0, 3); }, Road::kByPlace},
      {"a notice subscribes an address further on", [] { return Block(Trim(0), Trim(20)); },
       [] { return Counting(30); }, Road::kByPlace, true},
      {"block at the bound", [] { return Block(Trim(0, 0), Trim(319, 0x7FFF)); }, [] { return Counting(11, 3); },
       Road::kByPlace},
      {"block above the bound: nothing", [] { return Block(Trim(0, 0), Trim(320, 0x7FFF)); },
       [] { return Counting(11, 3); }, Road::kInStep},
  };
  for (const ReportCase& c : kCases) {
    for (bool inBatch : {true, false}) {
      const ConstControlPointAddressSetRef addresses = c.addresses();
      const bool large = addresses()->HasMoreThan(100000);
      if (large && !inBatch) continue;  // the walk in step of a large block once is enough
      Side told(c.reactionSubscribes && !inBatch), walked(c.reactionSubscribes && !inBatch);
      const zorbel::Ref<ObservedAddressSet> asked(new ObservedAddressSet(addresses, true));
      const zorbel::Ref<ObservedAddressSet> walkOnly(new ObservedAddressSet(addresses, false));
      for (Side* side : {&told, &walked}) {
        const ConstControlPointAddressSetRef set(side == &told ? asked() : walkOnly());
        if (inBatch) side->hub.BeginUpdateBatch();
        side->hub.DeliverControlPointValues(set, c.values());
        if (inBatch) side->hub.EndUpdateBatch();
      }
      const std::string what = std::string(c.name) + (inBatch ? " in a batch" : " outside a batch");
      EXPECT_EQ(told.Heard(), walked.Heard()) << what;
      if (!addresses()->HasMoreThan(IControlPointAddressSet::kMaxIterableSize)) {
        // The walk stops where the values run out.
        EXPECT_GT(walkOnly()->steps, 0u) << what;
        EXPECT_LE(walkOnly()->steps, addresses()->GetSize()) << what;
        EXPECT_FALSE(told.Heard().empty()) << what;
      }
      if (c.road == Road::kByPlace) {
        EXPECT_EQ(asked()->steps, 0u) << what;
        EXPECT_GT(asked()->lookups, 0u) << what;
      } else {
        EXPECT_EQ(asked()->steps, walkOnly()->steps) << what;
      }
      for (zorbel::uint16 i : {0, 1, 2, 3, 4, 6, 40}) {
        const CallbackRecord* a = told.hub.GetCallbackRecord(Trim(i));
        const CallbackRecord* b = walked.hub.GetCallbackRecord(Trim(i));
        ASSERT_EQ(a == nullptr, b == nullptr) << what << " " << i;
        if (a != nullptr) {
          EXPECT_EQ(a->GetValue(), b->GetValue()) << what << " " << i;
        }
      }
    }
  }
}

TEST(BasicGatewayReportPlacesTest, ABlockAtTheBoundCostsWhatTheHeldRecordsCost) {
  // A channel's usual subscriptions: 32 addresses, each the first of a row of the block.
  Side side(false);
  std::vector<ControlPointAddress> held;
  for (zorbel::uint16 i = 100; i < 132; i++) held.push_back(Trim(i));
  ASSERT_EQ(side.hub.AddMixerSubscription(List(held), &side.subscriber), zorbel::kOK);
  const uint32 records = 6 + uint32(held.size());
  const zorbel::Ref<ObservedAddressSet> block(new ObservedAddressSet(Block(Trim(0, 0), Trim(319, 0x7FFF)), true));
  ASSERT_EQ(block()->GetSize(), IControlPointAddressSet::kMaxIterableSize);
  const zorbel::Ref<ObservedValueSet> values(new ObservedValueSet(Counting(10)));

  side.hub.BeginUpdateBatch();
  side.hub.DeliverControlPointValues(ConstControlPointAddressSetRef(block()), ConstControlPointValueSetRef(values()));
  side.hub.EndUpdateBatch();

  EXPECT_EQ(block()->steps, 0u) << "the block was walked";
  EXPECT_EQ(block()->lookups, records);
  EXPECT_LE(values()->nexts + values()->skips, 2 * uint64(records));
  // Input Trim i stands at place i x 32768 of the block: its value is (i x 32768) mod 10.
  for (zorbel::uint16 i : {0, 1, 2, 100, 131}) {
    ASSERT_NE(side.hub.GetCallbackRecord(Trim(i)), nullptr);
    EXPECT_EQ(side.hub.GetCallbackRecord(Trim(i))->GetValue(), ControlPointValue(float((uint64(i) * 32768) % 10))) << i;
  }
}

}  // namespace
