// A value report larger than the hub's held records: delivered, part by part, by the places of the
// held addresses instead of a walk over every address the sender states. Both roads tell the same
// subscribers the same values in the same order, inside and outside an update batch; a report at
// the iteration bound, whatever its set's shape, costs what its bytes and the held records cost;
// and one that would cost more is refused with one warning.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../controlpoints/SetTestSupport.h"
#include "GatewayTestSupport.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/IndexedBlockAddressSet.h"
#include "controlpoints/sets/MultiAddressSet.h"
#include "controlpoints/sets/MultiValueSet.h"
#include "controlpoints/sets/NegateValueSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "controlpoints/sets/TableAddressSet.h"

using namespace orvacommon;
using namespace gwtest;
using zorbel::int16;
using zorbel::uint64;

namespace {

/** What the walks over a set's parts and the place lookups asked of them cost. */
struct Work {
  uint64 steps = 0;    // addresses handed out by every walk
  uint64 lookups = 0;  // FindPlaces calls
};

/** A set seen through counters: the addresses its walks hand out and the place lookups asked of
 *  it. One that does not tell places (GetPlaceLookupCost 0) can only be walked. */
class ObservedAddressSet : public IControlPointAddressSet {
 public:
  ObservedAddressSet(const ConstControlPointAddressSetRef& inner, bool tellsPlaces, Work& work)
      : mInner(inner), mTellsPlaces(tellsPlaces), mWork(work) {}

  uint32 GetSize() const override { return mInner()->GetSize(); }
  bool IsTooLargeToCount() const override { return mInner()->IsTooLargeToCount(); }
  const char* GetTypeName() const override { return "ObservedAddressSet"; }
  ControlPointAddress GetFirstAddress() const override { return mInner()->GetFirstAddress(); }
  ControlPointAddress GetLastAddress() const override { return mInner()->GetLastAddress(); }
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override {
    ControlPointAddressSetIteratorRef inner;
    if (mInner()->GetIterator(inner).IsError()) return ControlPointAddressSetIteratorRef();
    return ControlPointAddressSetIteratorRef(new Iterator(inner, mWork.steps));
  }
  uint32 GetPlaceLookupCost() const override { return mTellsPlaces ? mInner()->GetPlaceLookupCost() : 0; }
  bool FindPlaces(const ControlPointAddress& a, uint32 firstPlace, uint32 maxPlaces,
                  zorbel::Queue<uint32>& places) const override {
    mWork.lookups++;
    return mTellsPlaces && mInner()->FindPlaces(a, firstPlace, maxPlaces, places);
  }
  bool IsFixedSize() const override { return false; }
  uint32 TypeCode() const override { return mInner()->TypeCode(); }
  status_t Unflatten(const zorbel::uint8*, uint32) override { return zorbel::kUnimplemented; }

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
  Work& mWork;
};

/** The set with every set that is not a multi set seen through work: multi sets are made again of
 *  their subsets so seen, so that the work of each part is counted whichever road it takes. */
ConstControlPointAddressSetRef Observe(const ConstControlPointAddressSetRef& set, bool tellsPlaces, Work& work) {
  const MultiAddressSet* multi = dynamic_cast<const MultiAddressSet*>(set());
  if (multi == nullptr) return ConstControlPointAddressSetRef(new ObservedAddressSet(set, tellsPlaces, work));
  MultiAddressSet* seen = new MultiAddressSet();
  for (uint32 i = 0; i < multi->GetSubsets().GetNumItems(); i++) {
    const ConstControlPointAddressSetRef& subset = multi->GetSubsets()[i];
    EXPECT_EQ(seen->GetSubsets().AddTail(subset() ? Observe(subset, tellsPlaces, work) : subset), zorbel::kOK);
  }
  return ConstControlPointAddressSetRef(seen);
}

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

ConstControlPointAddressSetRef Multi(const std::vector<ConstControlPointAddressSetRef>& subsets) {
  MultiAddressSet* multi = new MultiAddressSet();
  for (const ConstControlPointAddressSetRef& subset : subsets)
    EXPECT_EQ(multi->GetSubsets().AddTail(subset), zorbel::kOK);
  return ConstControlPointAddressSetRef(multi);
}

/** count copies of one set, as one multi set. */
ConstControlPointAddressSetRef Copies(const ConstControlPointAddressSetRef& set, uint32 count) {
  return Multi(std::vector<ConstControlPointAddressSetRef>(count, set));
}

/** A table address set (as the factory restores 'csi3') of these addresses, in this order. */
ConstControlPointAddressSetRef Table(const std::vector<ControlPointAddress>& addresses) {
  TableAddressSet<ControlPointValue>* table = new TableAddressSet<ControlPointValue>();
  for (const ControlPointAddress& a : addresses) EXPECT_EQ(table->GetTable().Put(a, ControlPointValue()), zorbel::kOK);
  return ConstControlPointAddressSetRef(table);
}

/** Input Trim with these index ranges at position 2 (and 0 at position 3). */
ConstControlPointAddressSetRef Indexed(const std::vector<IndexRange>& ranges,
                                       const std::vector<IndexRange>& columns = {}) {
  IndexedBlockAddressSet* set = new IndexedBlockAddressSet();
  for (zorbel::uint16 keyword : {CPK_Input, CPK_Trim}) {
    IndexRangeSet position;
    EXPECT_EQ(position.AddRange(IndexRange(int16(keyword), int16(keyword))), zorbel::kOK);
    EXPECT_EQ(set->GetPositions().AddTail(position), zorbel::kOK);
  }
  IndexRangeSet indices;
  for (const IndexRange& r : ranges) EXPECT_EQ(indices.AddRange(r), zorbel::kOK);
  EXPECT_EQ(set->GetPositions().AddTail(indices), zorbel::kOK);
  if (!columns.empty()) {
    IndexRangeSet position;
    for (const IndexRange& r : columns) EXPECT_EQ(position.AddRange(r), zorbel::kOK);
    EXPECT_EQ(set->GetPositions().AddTail(position), zorbel::kOK);
  }
  return ConstControlPointAddressSetRef(set);
}

/** ranges, count times over. */
std::vector<IndexRange> Repeated(const IndexRange& range, size_t count) {
  return std::vector<IndexRange>(count, range);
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

/** The address steps of the walk in step, on the road the hub takes. */
constexpr uint64 kAsInStep = ~uint64(0);

struct ReportCase {
  const char* name;
  std::function<ConstControlPointAddressSetRef()> addresses;
  std::function<ConstControlPointValueSetRef()> values;
  uint64 steps;                     // addresses the hub walks: kAsInStep, or the parts it walks
  bool reactionSubscribes = false;  // outside a batch, a notice subscribes Input Trim 6
};

TEST(BasicGatewayReportPlacesTest, BothRoadsTellTheSameValuesInTheSameOrder) {
  const auto list = [](const std::vector<ControlPointAddress>& addresses) {
    return ConstControlPointAddressSetRef(new ListAddressSet(List(addresses)));
  };
  const ReportCase kCases[] = {
      {"single", [] { return ConstControlPointAddressSetRef(new SingleAddressSet(Trim(1))); },
       [] { return Counting(1); }, kAsInStep},
      {"list with repeats",
       [&] {
         return list({Trim(2), Trim(9), Trim(2), Trim(3)});
       },
       [] { return Counting(4); }, kAsInStep},
      // Six records: a block of six is walked, one of seven asked for places.
      {"block as large as the records", [] { return Block(Trim(0), Trim(5)); }, [] { return Counting(9); }, kAsInStep},
      {"block one larger", [] { return Block(Trim(0), Trim(6)); }, [] { return Counting(9); }, 0},
      {"block downwards", [] { return Block(Trim(60), Trim(0)); }, [] { return Counting(7, 2); }, 0},
      {"block of two positions", [] { return Block(Trim(0, 0), Trim(50, 3)); }, [] { return Counting(13, 5); }, 0},
      {"indexed block",
       [] {
         return Indexed({IndexRange(30, 79), IndexRange(0, 3)});
       },
       [] { return Counting(25); }, 0},
      {"indexed block that repeats addresses",
       [] {
         return Indexed({IndexRange(0, 4), IndexRange(3, 40), IndexRange(1, 3)});
       },
       [] { return Counting(50, 7); }, 0},
      // Every held address at 5 places; one of two positions at 2 x 3.
      {"indexed block whose ranges repeat", [] { return Indexed(Repeated(IndexRange(0, 40), 5)); },
       [] { return Counting(17, 4); }, 0},
      {"indexed block whose ranges repeat at two positions",
       [] { return Indexed(Repeated(IndexRange(0, 40), 2), Repeated(IndexRange(0, 1), 3)); },
       [] { return Counting(23); }, 0},
      // The list is walked (it holds what it states), the blocks asked.
      {"multi of blocks and a list",
       [&] {
         return Multi({Block(Trim(2), Trim(30)), list({Trim(40), Trim(0)}), Block(Trim(10), Trim(0))});
       },
       [] { return Counting(3); }, 2},
      {"multi holding a table",
       [] {
         return Multi({Table({Trim(40), Trim(3), Trim(9)}), Block(Trim(0), Trim(30))});
       },
       [] { return Counting(11, 2); }, 3},
      {"copies of one block", [] { return Copies(Block(Trim(0), Trim(40)), 6); }, [] { return Counting(29, 5); }, 0},
      {"copies of one block, values from a multi of negated lists", [] { return Copies(Block(Trim(0), Trim(40)), 3); },
       [] {
         MultiValueSet* values = new MultiValueSet();
         EXPECT_EQ(values->GetSubsets().AddTail(ConstControlPointValueSetRef(new NegateValueSet(Counting(7, 0, 50)))),
                   zorbel::kOK);
         EXPECT_EQ(values->GetSubsets().AddTail(Counting(5, 0, 60)), zorbel::kOK);
         return ConstControlPointValueSetRef(values);
       },
       0},
      {"nested multi sets",
       [&] {
         return Multi({Multi({Block(Trim(0), Trim(9)), list({Trim(4)})}), Block(Trim(40), Trim(40)),
                       Multi({Multi({Block(Trim(50), Trim(0))}), Multi({})})});
       },
       [] { return Counting(13, 1); }, 2},
      {"values that run out", [] { return Block(Trim(0), Trim(40)); }, [] { return Counting(5, 0, 3); }, 0},
      {"values that run out inside a multi set", [] { return Copies(Block(Trim(0), Trim(40)), 4); },
       [] { return Counting(5, 0, 100); }, 0},
      {"a notice subscribes an address further on", [] { return Block(Trim(0), Trim(20)); },
       [] { return Counting(30); }, 0, true},
      {"a notice subscribes an address in a later part", [] { return Copies(Block(Trim(0), Trim(20)), 3); },
       [] { return Counting(30); }, 0, true},
      {"block at the bound", [] { return Block(Trim(0, 0), Trim(319, 0x7FFF)); }, [] { return Counting(11, 3); }, 0},
      {"block above the bound: nothing", [] { return Block(Trim(0, 0), Trim(320, 0x7FFF)); },
       [] { return Counting(11, 3); }, kAsInStep},
  };
  for (const ReportCase& c : kCases) {
    for (bool inBatch : {true, false}) {
      const ConstControlPointAddressSetRef addresses = c.addresses();
      const bool large = addresses()->HasMoreThan(100000);
      if (large && !inBatch) continue;  // the walk in step of a large block once is enough
      Side told(c.reactionSubscribes && !inBatch), walked(c.reactionSubscribes && !inBatch);
      Work asked, walkOnly;
      const ConstControlPointAddressSetRef askedSet = Observe(addresses, true, asked);
      const ConstControlPointAddressSetRef walkedSet = Observe(addresses, false, walkOnly);
      for (Side* side : {&told, &walked}) {
        if (inBatch) side->hub.BeginUpdateBatch();
        side->hub.DeliverControlPointValues(side == &told ? askedSet : walkedSet, c.values());
        if (inBatch) side->hub.EndUpdateBatch();
      }
      const std::string what = std::string(c.name) + (inBatch ? " in a batch" : " outside a batch");
      EXPECT_EQ(told.Heard(), walked.Heard()) << what;
      if (!addresses()->HasMoreThan(IControlPointAddressSet::kMaxIterableSize)) {
        // The walk stops where the values run out.
        EXPECT_GT(walkOnly.steps, 0u) << what;
        EXPECT_LE(walkOnly.steps, addresses()->GetSize()) << what;
        EXPECT_FALSE(told.Heard().empty()) << what;
      }
      if (c.steps == kAsInStep) {
        EXPECT_EQ(asked.steps, walkOnly.steps) << what;
      } else {
        EXPECT_EQ(asked.steps, c.steps) << what;
        EXPECT_GT(asked.lookups, 0u) << what;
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

/** The shapes of a report at the iteration bound, 10,485,760 addresses in a few bytes, as a
 *  channel holds them: Input Trim i 0 for i from 100 to 131 besides the six of Side. */
struct BoundCase {
  const char* name;
  std::function<ConstControlPointAddressSetRef()> addresses;
  uint64 steps;   // addresses walked: the parts that hold what they state
  uint32 parts;   // parts asked for places, each once per held record
  uint32 places;  // places of held records: values stored
};

TEST(BasicGatewayReportPlacesTest, AReportAtTheBoundCostsItsBytesAndTheHeldRecords) {
  const BoundCase kCases[] = {
      {"block", [] { return Block(Trim(0, 0), Trim(319, 0x7FFF)); }, 0, 1, 38},
      // The table's three addresses stand in the block too.
      {"multi holding a table",
       [] {
         return Multi({Table({Trim(1), Trim(40), Trim(100)}), Block(Trim(0, 0), Trim(318, 0x7FFF))});
       },
       3, 1, 41},
      // Rows 0 to 287 five times over, by 7,281 columns: 10,484,640 addresses in 72 bytes.
      {"indexed block whose ranges repeat",
       [] { return Indexed(Repeated(IndexRange(0, 287), 5), {IndexRange(0, 7280)}); }, 0, 1, 5 * 38},
      // 200 copies of rows 0 to 287 by 182 columns: 10,483,200 addresses in 8.8 KB.
      {"copies of one block", [] { return Copies(Block(Trim(0, 0), Trim(287, 181)), 200); }, 0, 200, 200 * 38},
      {"nested multi sets of blocks",
       [] {
         const ConstControlPointAddressSetRef block = Block(Trim(0, 0), Trim(287, 179));
         return Multi({Copies(Copies(block, 10), 10), Copies(Multi({Copies(block, 50), block}), 2)});
       },
       0, 202, 202 * 38},
  };
  for (const BoundCase& c : kCases) {
    Side side(false);
    std::vector<ControlPointAddress> held;
    for (zorbel::uint16 i = 100; i < 132; i++) held.push_back(Trim(i));
    ASSERT_EQ(side.hub.AddMixerSubscription(List(held), &side.subscriber), zorbel::kOK);
    side.subscriber.Forget();
    const uint32 records = 6 + uint32(held.size());
    const ConstControlPointAddressSetRef addresses = c.addresses();
    ASSERT_GT(addresses()->GetSize(), IControlPointAddressSet::kMaxIterableSize - 32768) << c.name;
    ASSERT_FALSE(addresses()->HasMoreThan(IControlPointAddressSet::kMaxIterableSize)) << c.name;
    Work work;
    const zorbel::Ref<ObservedValueSet> values(new ObservedValueSet(Counting(10)));

    side.hub.BeginUpdateBatch();
    side.hub.DeliverControlPointValues(Observe(addresses, true, work), ConstControlPointValueSetRef(values()));
    side.hub.EndUpdateBatch();

    EXPECT_EQ(work.steps, c.steps) << c.name;
    EXPECT_EQ(work.lookups, uint64(c.parts) * records) << c.name;
    // One skip and one value per place; a skip to the end of each part asked.
    EXPECT_LE(values()->nexts, c.steps + c.places) << c.name;
    EXPECT_LE(values()->skips, uint64(c.places) + c.parts) << c.name;
    // Each held record is told once (but those whose one place brought the value dropped after
    // subscribing: Input Trim 3, 4 and 40 in the block).
    std::set<std::string> told;
    for (const auto& update : side.subscriber.updates) told.insert(update.address.ToString().GetChars());
    EXPECT_EQ(told.size(), side.subscriber.updates.size()) << c.name;
    EXPECT_GE(told.size(), records - 3) << c.name;
  }
}

TEST(BasicGatewayReportPlacesTest, AReportThatWouldCostMoreIsRefusedWithOneWarning) {
  struct Case {
    const char* name;
    std::function<ConstControlPointAddressSetRef()> addresses;
  };
  const Case kCases[] = {
      // Every held address at 17 places: more than 16 each.
      {"indexed block whose ranges repeat too often", [] { return Indexed(Repeated(IndexRange(0, 40), 17)); }},
      {"its second part repeats too often",
       [] {
         return Multi({Block(Trim(50), Trim(60)), Indexed(Repeated(IndexRange(0, 40), 17))});
       }},
      // 6 records x 43,700 blocks: more lookups than a report may cost, though the
      // addresses (43,700 x 41) are fewer than the iteration bound.
      {"more blocks than a report may cost", [] { return Copies(Block(Trim(0), Trim(40)), 43700); }},
  };
  for (const Case& c : kCases) {
    Side side(false);
    side.hub.SetServerDescription("[fd00::7]:38002");
    const ConstControlPointAddressSetRef addresses = c.addresses();
    ASSERT_FALSE(addresses()->HasMoreThan(IControlPointAddressSet::kMaxIterableSize)) << c.name;
    settest::ScopedLogCapture log;
    for (int report = 0; report < 2; report++) {
      side.hub.BeginUpdateBatch();
      side.hub.DeliverControlPointValues(addresses, Counting(3));
      side.hub.EndUpdateBatch();
    }
    EXPECT_TRUE(side.Heard().empty()) << c.name;
    for (zorbel::uint16 i : {0, 1, 2}) EXPECT_FALSE(side.hub.GetCallbackRecord(Trim(i))->HoldsValue()) << c.name;
    ASSERT_EQ(log.Lines().size(), 1u) << c.name;
    EXPECT_EQ(log.Lines()[0].level, zorbel::ZORBEL_LOG_WARNING) << c.name;
    EXPECT_NE(log.Lines()[0].text.find("Refused a value report from [fd00::7]:38002: "), std::string::npos)
        << log.Lines()[0].text;
  }
}

}  // namespace
