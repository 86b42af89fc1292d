// Value reports that state up to the iteration bound (10,485,760 addresses) in a few bytes, against
// an instance's usual subscriptions, beside a report of those subscribed addresses alone, all
// through the whole control point value stack as the connection delivers them (the received
// Message decoded, its values stored and told, in one update batch). What a report costs is to
// follow its bytes and the records the hub holds, not the size its sender states; no report may
// hold the message thread near the 50 ms that any outside input may.
//
// The shapes: a block at the bound; a multi set holding a table beside a block; an indexed block
// whose ranges repeat (each held address at five places); 200 copies of one block; and as many
// copies of a block as the hub takes (its bound on the lookups of a report's compact parts). The
// copies name every held address many times over, so they are held per named place: the peer's
// time is scaled by the places each report names per held address. Last, the held addresses with
// a value list whose repeat bytes state 7,680,000 copies in 60 KB, its cost per byte held to that of
// the held addresses' report.
//
// An instance's usual subscriptions: 48 control points (its channel's controls and touch flags,
// and the names of 32 channels), each inside every shape. Every report gives each of them a new
// value, so each tells the subscriber 48 times. Repetitions are interleaved; the reporter prints
// the medians with their range and the ratios beside their targets.
#include <benchmark/benchmark.h>

#include <cstring>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/CompleteControlPointValueUpdateGateway.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/IndexedBlockAddressSet.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/MultiAddressSet.h"
#include "controlpoints/sets/TableAddressSet.h"
#include "controlpoints/sets/ValueListForm.h"
#include "orvacommon/gateways/FakeTransmitter.h"
#include "support/PeerRatioReporter.h"
#include "util/ByteBuffer.h"
#include "util/GatewayMessageFunctions.h"

using namespace orvacommon;

namespace {

constexpr zorbel::uint16 kHeldAddresses = 48;
constexpr zorbel::uint16 kBlockRows = 320;  // 320 rows of 32,768: the iteration bound exactly

/** Row i of the block, where the instance's i-th subscription stands. */
ControlPointAddress Held(zorbel::uint16 i) { return ControlPointAddress(CPK_Input, CPK_Trim, zorbel::uint16(i * 6), 0); }

class Subscriber : public IControlPointValueSubscriber {
 public:
  void ControlPointValueUpdated(const ControlPointAddress&, const ControlPointValue&) override { ++updates; }
  zorbel::int64 updates = 0;
};

/** The stack, connected, with one subscriber of the held addresses. */
struct Stack {
  Stack() {
    tx.keep = false;
    stack.ServerConnected();
    listener.ChangeGateway(&stack, false);
    ListAddressSet all;
    for (zorbel::uint16 i = 0; i < kHeldAddresses; i++) (void)all.GetAddressList().AddTail(Held(i));
    (void)stack.AddMixerSubscription(all, &listener);
  }
  ~Stack() { listener.ChangeGateway(nullptr, false); }
  void Deliver(const zorbel::MessageRef& report) {
    stack.BeginMessageBatch();
    (void)stack.MessageReceived(report);
    stack.EndMessageBatch();
  }
  gwtest::FakeTransmitter tx;
  CompleteControlPointValueUpdateGateway stack{nullptr, nullptr, &tx, 0, 200};
  Subscriber listener;
};

/** A block of every row, one value for all (as a single value set): the hostile report. */
zorbel::MessageRef BlockReport(float value) {
  BlockAddressSet block;
  block.SetCorners(ControlPointAddress(CPK_Input, CPK_Trim, 0, 0),
                   ControlPointAddress(CPK_Input, CPK_Trim, kBlockRows - 1, 0x7FFF));
  const ListValueSet values{ControlPointValue(value)};
  return CreateGatewayMessage(zorbel::FourCC("qnr1"), &block, &values, 0);
}

ConstControlPointAddressSetRef Block(const ControlPointAddress& from, const ControlPointAddress& to) {
  BlockAddressSet* block = new BlockAddressSet();
  block->SetCorners(from, to);
  return ConstControlPointAddressSetRef(block);
}

zorbel::MessageRef ReportOf(const IControlPointAddressSet& addresses, float value) {
  const ListValueSet values{ControlPointValue(value)};
  return CreateGatewayMessage(zorbel::FourCC("qnr1"), &addresses, &values, 0);
}

/** A multi set of a table of four held addresses and a block of 319 rows (the bound, less one row
 *  and the table). */
zorbel::MessageRef MultiWithATableReport(float value) {
  TableAddressSet<ControlPointValue>* table = new TableAddressSet<ControlPointValue>();
  for (zorbel::uint16 i = 0; i < 4; i++) (void)table->GetTable().Put(Held(i), ControlPointValue());
  MultiAddressSet multi;
  (void)multi.GetSubsets().AddTail(ConstControlPointAddressSetRef(table));
  (void)multi.GetSubsets().AddTail(Block(ControlPointAddress(CPK_Input, CPK_Trim, 0, 0),
                                         ControlPointAddress(CPK_Input, CPK_Trim, kBlockRows - 2, 0x7FFF)));
  return ReportOf(multi, value);
}

/** An indexed block whose rows 0 to 287 come five times over (each held address at five places),
 *  by 7,281 columns: 10,484,640 addresses in 72 bytes. */
zorbel::MessageRef RepeatingIndexedBlockReport(float value) {
  IndexedBlockAddressSet set;
  IndexRangeSet keyword[2], rows, columns;
  (void)keyword[0].AddRange(IndexRange(zorbel::int16(CPK_Input), zorbel::int16(CPK_Input)));
  (void)keyword[1].AddRange(IndexRange(zorbel::int16(CPK_Trim), zorbel::int16(CPK_Trim)));
  for (int copy = 0; copy < 5; copy++) (void)rows.AddRange(IndexRange(0, 287));
  (void)columns.AddRange(IndexRange(0, 7280));
  for (const IndexRangeSet* position : {&keyword[0], &keyword[1], &rows, &columns})
    (void)set.GetPositions().AddTail(*position);
  return ReportOf(set, value);
}

/** copies copies of one block of rows 0 to 287 by columns 0 to lastColumn. */
zorbel::MessageRef CopiesReport(int copies, zorbel::uint16 lastColumn, float value) {
  MultiAddressSet multi;
  const ConstControlPointAddressSetRef block = Block(ControlPointAddress(CPK_Input, CPK_Trim, 0, 0),
                                                     ControlPointAddress(CPK_Input, CPK_Trim, 287, lastColumn));
  for (int copy = 0; copy < copies; copy++) (void)multi.GetSubsets().AddTail(block);
  return ReportOf(multi, value);
}

/** 200 copies of one block of rows 0 to 287 by 182 columns: 10,483,200 addresses, each held one
 *  at 200 places, in 8.8 KB. */
zorbel::MessageRef CopiesOfOneBlockReport(float value) { return CopiesReport(200, 181, value); }

/** As many copies of a block of every held row as a report may cost to look up (the hub's bound
 *  on the work of compact parts over its 48 records): 5,461 blocks, 240 KB, each held address at
 *  5,461 places. The dearest report of copies the hub still takes. */
zorbel::MessageRef CopiesAtTheWorkBoundReport(float value) { return CopiesReport(5461, 0, value); }

/** The held addresses with a value list whose repeat bytes state 7,680,000 copies of one value
 *  in 60 KB (each byte 128 copies): read as it arrived, 48 values used. */
zorbel::MessageRef LongRunOfValuesReport(float value) {
  ListAddressSet addresses;
  for (zorbel::uint16 i = 0; i < kHeldAddresses; i++) (void)addresses.GetAddressList().AddTail(Held(i));
  zorbel::ByteBufferRef bytes = zorbel::GetByteBufferFromPool(8 + 4 + 5 + 60000);
  if (bytes() == nullptr) return zorbel::MessageRef();
  zorbel::uint8* p = bytes()->GetBuffer();
  WriteValueSetInt32(p, 0xFFFFFFFF);  // repeat index -1, reported size -1
  WriteValueSetInt32(p + 4, 0xFFFFFFFF);
  WriteValueSetInt32(p + 8, 1 + 128 * 60000);
  (void)ControlPointValue(value).Flatten(p + 12);
  memset(p + 17, 0xFF, 60000);
  zorbel::MessageRef report = CreateGatewayMessage(zorbel::FourCC("qnr1"), &addresses, nullptr, 0);
  zorbel::MessageRef values = zorbel::GetMessageFromPool(ListValueSet::kTypeCode);
  if (report() == nullptr || values() == nullptr || values()->AddFlat("cpvs", bytes).IsError() ||
      report()->AddMessage("v", values).IsError()) {
    return zorbel::MessageRef();
  }
  return report;
}

/** The held addresses alone, one value each, as the server reports a subscription. */
zorbel::MessageRef HeldReport(float value) {
  ListAddressSet addresses;
  ListValueSet values;
  for (zorbel::uint16 i = 0; i < kHeldAddresses; i++) {
    (void)addresses.GetAddressList().AddTail(Held(i));
    (void)values.GetValueList().AddTail(ControlPointValue(value + float(i)));
  }
  values.SetReportedSize(kHeldAddresses);
  return CreateGatewayMessage(zorbel::FourCC("qnr1"), &addresses, &values, 0);
}

/** Two reports in turn, so that every delivery changes every value. */
void Run(benchmark::State& state, zorbel::MessageRef (*make)(float)) {
  Stack s;
  const zorbel::MessageRef reports[2] = {make(1.0f), make(2.0f)};
  if (reports[0]() == nullptr || reports[1]() == nullptr) {
    state.SkipWithError("no report");
    return;
  }
  s.Deliver(reports[1]);  // the first values after the subscription, and warm pools
  const zorbel::int64 before = s.listener.updates;
  size_t i = 0;
  for (auto _ : state) s.Deliver(reports[i++ & 1]);
  state.counters["told_per_report"] = double(s.listener.updates - before) / double(state.iterations());
}

void BM_ReportOfABlockAtTheBound(benchmark::State& state) { Run(state, &BlockReport); }
BENCHMARK(BM_ReportOfABlockAtTheBound)->Unit(benchmark::kMicrosecond);

void BM_ReportOfAMultiSetHoldingATable(benchmark::State& state) { Run(state, &MultiWithATableReport); }
BENCHMARK(BM_ReportOfAMultiSetHoldingATable)->Unit(benchmark::kMicrosecond);

void BM_ReportOfARepeatingIndexedBlock(benchmark::State& state) { Run(state, &RepeatingIndexedBlockReport); }
BENCHMARK(BM_ReportOfARepeatingIndexedBlock)->Unit(benchmark::kMicrosecond);

void BM_ReportOfCopiesOfOneBlock(benchmark::State& state) { Run(state, &CopiesOfOneBlockReport); }
BENCHMARK(BM_ReportOfCopiesOfOneBlock)->Unit(benchmark::kMicrosecond);

void BM_ReportOfCopiesAtTheWorkBound(benchmark::State& state) { Run(state, &CopiesAtTheWorkBoundReport); }
BENCHMARK(BM_ReportOfCopiesAtTheWorkBound)->Unit(benchmark::kMicrosecond);

void BM_ReportOfALongRunOfValues(benchmark::State& state) { Run(state, &LongRunOfValuesReport); }
BENCHMARK(BM_ReportOfALongRunOfValues)->Unit(benchmark::kMicrosecond);

void BM_ReportOfTheHeldAddressesAlone(benchmark::State& state) { Run(state, &HeldReport); }
BENCHMARK(BM_ReportOfTheHeldAddressesAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmarksupport::WithRepetitionsByDefault args(argc, argv, 15, 0.1);
  benchmark::Initialize(&args.Argc(), args.Argv());
  if (benchmark::ReportUnrecognizedArguments(args.Argc(), args.Argv())) return 1;
  const zorbel::MessageRef longRun = LongRunOfValuesReport(1.0f);
  const zorbel::MessageRef held = HeldReport(1.0f);
  const double longRunBytesPerHeldByte = (longRun() == nullptr || held() == nullptr)
                                             ? 1.0
                                             : double(longRun()->FlattenedSize()) / double(held()->FlattenedSize());
  benchmarksupport::PeerRatioReporter reporter({
      {"BM_ReportOfABlockAtTheBound", "BM_ReportOfTheHeldAddressesAlone", 1.0},
      // Its table's four addresses stand in the block too: 52 places.
      {"BM_ReportOfAMultiSetHoldingATable", "BM_ReportOfTheHeldAddressesAlone", 1.25, 52.0 / 48.0},
      {"BM_ReportOfARepeatingIndexedBlock", "BM_ReportOfTheHeldAddressesAlone", 1.25, 5.0},
      {"BM_ReportOfCopiesOfOneBlock", "BM_ReportOfTheHeldAddressesAlone", 1.0, 200.0},
      {"BM_ReportOfCopiesAtTheWorkBound", "BM_ReportOfTheHeldAddressesAlone", 1.0, 5461.0},
      // Its cost is to follow the bytes that arrived: per byte, against the held report's.
      {"BM_ReportOfALongRunOfValues", "BM_ReportOfTheHeldAddressesAlone", 1.5, longRunBytesPerHeldByte},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
