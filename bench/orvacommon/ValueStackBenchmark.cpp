// The whole control point value stack over a transmitter that only counts: a burst of 10,000
// writes to 50 addresses between two dispatches (which must leave as one request), the flush of a
// warm pending table (allocations counted: the table keeps its memory, the request Message and
// its set archives come from pools), and the decoding and delivery of a report of 200 values to a
// subscriber of all of them, from the received Message and from its bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/CompleteControlPointValueUpdateGateway.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "orvacommon/gateways/FakeTransmitter.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;

namespace {

constexpr zorbel::uint16 kWrittenAddresses = 50;
constexpr int kWritesPerDispatch = 10000;
constexpr zorbel::uint16 kReportedValues = 200;

ControlPointAddress Level(zorbel::uint16 i) { return ControlPointAddress(CPK_Input, CPK_Level, i); }

class Subscriber : public IControlPointValueSubscriber {
 public:
  void ControlPointValueUpdated(const ControlPointAddress&, const ControlPointValue&) override { ++updates; }
  zorbel::int64 updates = 0;
};

/** The stack, connected, with one subscriber of Level 0 .. count - 1. */
struct Stack {
  explicit Stack(zorbel::uint16 count) {
    tx.keep = false;
    stack.ServerConnected();
    listener.ChangeGateway(&stack, false);
    ListAddressSet all;
    for (zorbel::uint16 i = 0; i < count; i++) (void)all.GetAddressList().AddTail(Level(i));
    (void)stack.AddMixerSubscription(all, &listener);
  }
  ~Stack() { listener.ChangeGateway(nullptr, false); }
  gwtest::FakeTransmitter tx;
  CompleteControlPointValueUpdateGateway stack{nullptr, nullptr, &tx, 0, 200};
  Subscriber listener;
};

/** One dispatch's worth of writes from a fast control, then the dispatch. */
void BM_BurstOfWritesInOneDispatch(benchmark::State& state) {
  Stack s(kWrittenAddresses);
  std::vector<SingleAddressSet> addresses;
  for (zorbel::uint16 i = 0; i < kWrittenAddresses; i++) addresses.emplace_back(Level(i));
  zorbel::uint32 flags = 0;
  const int sendsBefore = s.tx.sends;
  for (auto _ : state) {
    for (int w = 0; w < kWritesPerDispatch; w++) {
      const SingleValueSet value{ControlPointValue(float(w))};
      (void)s.stack.SetControlPointValues(addresses[size_t(w % kWrittenAddresses)], value, nullptr, flags);
    }
    if (s.stack.HasDataToSend()) s.stack.GenerateData();
  }
  const double n = double(state.iterations());
  state.counters["requests_per_dispatch"] = double(s.tx.sends - sendsBefore) / n;
  state.counters["ns_per_write"] = benchmark::Counter(n * kWritesPerDispatch, benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kWritesPerDispatch);
}
BENCHMARK(BM_BurstOfWritesInOneDispatch)->Unit(benchmark::kMicrosecond);

/** The flush alone, in steady state: 50 pending writes out as one request. */
void BM_FlushOfPendingWrites(benchmark::State& state) {
  Stack s(kWrittenAddresses);
  NetworkControlPointValueUpdateGateway& net = s.stack.GetNetworkGateway();
  std::vector<SingleAddressSet> addresses;
  for (zorbel::uint16 i = 0; i < kWrittenAddresses; i++) addresses.emplace_back(Level(i));
  const SingleValueSet value(ControlPointValue(0.5f));
  zorbel::uint32 flags = 0;
  auto fill = [&] {
    for (const SingleAddressSet& a : addresses) (void)net.SetControlPointValues(a, value, nullptr, flags);
  };
  fill();
  net.GenerateData();  // pools and the table's storage warm
  zorbel::uint64 flushAllocations = 0, writeAllocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const testsupport::AllocationCounter writes;
    fill();
    writeAllocations += writes.Allocations();
    state.ResumeTiming();
    const testsupport::AllocationCounter flush;
    net.GenerateData();
    flushAllocations += flush.Allocations();
  }
  const double n = double(state.iterations());
  state.counters["allocations_per_flush"] = double(flushAllocations) / n;
  state.counters["allocations_per_coalesced_write"] = double(writeAllocations) / (n * kWrittenAddresses);
}
BENCHMARK(BM_FlushOfPendingWrites)->Unit(benchmark::kMicrosecond);

/** A 'qnr1' of 200 values, as the server sends it for a subscription of 200 addresses. */
zorbel::MessageRef Report(float base) {
  ListAddressSet addresses;
  ListValueSet values;
  for (zorbel::uint16 i = 0; i < kReportedValues; i++) {
    (void)addresses.GetAddressList().AddTail(Level(i));
    (void)values.GetValueList().AddTail(ControlPointValue(base + float(i)));
  }
  values.SetReportedSize(kReportedValues);
  return CreateGatewayMessage(zorbel::FourCC("qnr1"), &addresses, &values, 0);
}

void Deliver(Stack& s, const zorbel::MessageRef& report) {
  s.stack.BeginMessageBatch();
  (void)s.stack.MessageReceived(report);
  s.stack.EndMessageBatch();
}

/** The received Message into sets, values stored, the subscriber told 200 times. */
void BM_DecodeReplyOf200Values(benchmark::State& state) {
  Stack s(kReportedValues);
  const zorbel::MessageRef reports[2] = {Report(0), Report(1000)};
  Deliver(s, reports[1]);
  const zorbel::int64 before = s.listener.updates;
  const testsupport::AllocationCounter counter;
  size_t i = 0;
  for (auto _ : state) Deliver(s, reports[i++ & 1]);
  const double n = double(state.iterations());
  state.counters["values_told_per_reply"] = double(s.listener.updates - before) / n;
  state.counters["allocations_per_reply"] = double(counter.Allocations()) / n;
  state.SetItemsProcessed(state.iterations() * kReportedValues);
}
BENCHMARK(BM_DecodeReplyOf200Values)->Unit(benchmark::kMicrosecond);

/** The same from the bytes the session received. */
void BM_DecodeReplyOf200ValuesFromBytes(benchmark::State& state) {
  Stack s(kReportedValues);
  const zorbel::MessageRef report = Report(0);
  std::vector<zorbel::uint8> bytes(report()->FlattenedSize());
  report()->Flatten(bytes.data());
  for (auto _ : state) {
    zorbel::MessageRef received = zorbel::GetMessageFromPool(0);
    if (received()->Unflatten(bytes.data(), zorbel::uint32(bytes.size())).IsError()) state.SkipWithError("unflatten");
    Deliver(s, received);
  }
  state.SetBytesProcessed(state.iterations() * zorbel::int64(bytes.size()));
  state.SetItemsProcessed(state.iterations() * kReportedValues);
}
BENCHMARK(BM_DecodeReplyOf200ValuesFromBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
