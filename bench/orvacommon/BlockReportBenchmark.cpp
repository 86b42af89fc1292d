// A value report that states a block at the iteration bound (10,485,760 addresses in two corners,
// a 36-byte set) against an instance's usual subscriptions, beside a report of those subscribed
// addresses alone, both through the whole control point value stack as the connection delivers
// them (the received Message decoded, its values stored and told, in one update batch). The
// block's report is to cost no more than the other: what a report costs follows the records the
// hub holds, not the size its sender states.
//
// An instance's usual subscriptions: 48 control points (its channel's controls and touch flags,
// and the names of 32 channels), each inside the block. Both reports give every one of them a
// new value, so both tell the subscriber 48 times. Repetitions are interleaved; the reporter
// prints the medians with their range and the ratio beside its target.
#include <benchmark/benchmark.h>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/CompleteControlPointValueUpdateGateway.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "orvacommon/gateways/FakeTransmitter.h"
#include "support/PeerRatioReporter.h"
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

void BM_ReportOfTheHeldAddressesAlone(benchmark::State& state) { Run(state, &HeldReport); }
BENCHMARK(BM_ReportOfTheHeldAddressesAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmarksupport::WithRepetitionsByDefault args(argc, argv, 15, 0.1);
  benchmark::Initialize(&args.Argc(), args.Argv());
  if (benchmark::ReportUnrecognizedArguments(args.Argc(), args.Argv())) return 1;
  benchmarksupport::PeerRatioReporter reporter({
      {"BM_ReportOfABlockAtTheBound", "BM_ReportOfTheHeldAddressesAlone", 1.0},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
