// The hub's value flow: a subscriber's write of one address that 1, 8 or 64 other subscribers
// hold, once writing the held value again (a lookup and a comparison, nobody told) and once
// changing it (everyone told); and a value report of 1,000 addresses, each reported twice, inside
// an update batch (one notification per address with the latest value). Allocations are counted
// per operation (the goal is none for writes of held addresses).
#include <benchmark/benchmark.h>

#include <vector>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "QuietUpstream.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;
using benchsupport::QuietUpstream;

namespace {

constexpr zorbel::uint16 kReportedAddresses = 1000;

class Subscriber : public IControlPointValueSubscriber {
 public:
  void ControlPointValueUpdated(const ControlPointAddress&, const ControlPointValue&) override { ++updates; }
  zorbel::int64 updates = 0;
};

ControlPointAddress Level(zorbel::uint16 i) { return ControlPointAddress(CPK_Input, CPK_Level, i); }

/** The hub over a quiet upstream, connected, with a writer and others subscribed to Level 0. */
struct Stack {
  explicit Stack(size_t others) : hub(nullptr, ControlPointValueUpdateGatewayRef(&upstream, false), nullptr), others(others) {
    hub.NotifyUpstreamConnected();
    writer.ChangeGateway(&hub, false);
    (void)hub.AddMixerSubscription(SingleAddressSet(Level(0)), &writer);
    for (Subscriber& s : this->others) {
      s.ChangeGateway(&hub, true);
      (void)hub.AddMixerSubscription(SingleAddressSet(Level(0)), &s);
    }
  }
  zorbel::int64 Told() const {
    zorbel::int64 sum = 0;
    for (const Subscriber& s : others) sum += s.updates;
    return sum;
  }
  QuietUpstream upstream;
  BasicControlPointValueUpdateGateway hub;
  Subscriber writer;
  std::vector<Subscriber> others;
};

void Write(benchmark::State& state, bool change) {
  Stack stack(size_t(state.range(0)));
  const SingleAddressSet address(Level(0));
  const SingleValueSet one(ControlPointValue(1.0f)), two(ControlPointValue(2.0f));
  zorbel::uint32 flags = 0;
  (void)stack.hub.SetControlPointValues(address, one, &stack.writer, flags);  // pools and tables warm
  const zorbel::int64 toldBefore = stack.Told();
  const testsupport::AllocationCounter counter;
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    (void)stack.hub.SetControlPointValues(address, (change && odd) ? two : one, &stack.writer, flags);
  }
  const double n = double(state.iterations());
  state.counters["allocations_per_write"] = double(counter.Allocations()) / n;
  state.counters["told_per_write"] = double(stack.Told() - toldBefore) / n;
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

static void BM_WriteHeldValueAgain(benchmark::State& state) { Write(state, false); }
BENCHMARK(BM_WriteHeldValueAgain)->Arg(1)->Arg(8)->Arg(64);

static void BM_WriteChangedValue(benchmark::State& state) { Write(state, true); }
BENCHMARK(BM_WriteChangedValue)->Arg(1)->Arg(8)->Arg(64);

static void BM_ReportThousandAddressesTwiceInABatch(benchmark::State& state) {
  QuietUpstream upstream;
  BasicControlPointValueUpdateGateway hub(nullptr, ControlPointValueUpdateGatewayRef(&upstream, false), nullptr);
  hub.NotifyUpstreamConnected();
  Subscriber subscriber;
  subscriber.ChangeGateway(&hub, true);
  ListAddressSet held;
  ListAddressSet addresses;
  ListValueSet values;
  for (int round = 0; round < 2; round++) {
    for (zorbel::uint16 i = 0; i < kReportedAddresses; i++) {
      if (round == 0) (void)held.GetAddressList().AddTail(Level(i));
      (void)addresses.GetAddressList().AddTail(Level(i));
      (void)values.GetValueList().AddTail(ControlPointValue(float(round)));
    }
  }
  values.SetReportedSize(zorbel::int32(2 * kReportedAddresses));
  (void)hub.AddMixerSubscription(held, &subscriber);
  const ConstControlPointAddressSetRef a(&addresses, false);
  const ConstControlPointValueSetRef v(&values, false);
  hub.BeginUpdateBatch();
  hub.DeliverControlPointValues(a, v);  // the first values after the subscription, and warm-up
  hub.EndUpdateBatch();
  const zorbel::int64 toldBefore = subscriber.updates;
  const testsupport::AllocationCounter counter;
  for (auto _ : state) {
    hub.BeginUpdateBatch();
    hub.DeliverControlPointValues(a, v);
    hub.EndUpdateBatch();
  }
  const double n = double(state.iterations());
  state.counters["allocations_per_report"] = double(counter.Allocations()) / n;
  state.counters["told_per_report"] = double(subscriber.updates - toldBefore) / n;
  state.SetItemsProcessed(state.iterations() * 2 * kReportedAddresses);
}
BENCHMARK(BM_ReportThousandAddressesTwiceInABatch);
