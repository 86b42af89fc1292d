// The hub's mixer subscriptions: 1,000 addresses subscribed and unsubscribed one call each,
// outside any change group (every call goes upstream) and inside one group per direction (netted
// into one request each, compacted), with the upstream requests counted; and the steady state of
// a subscriber that subscribes and unsubscribes an address another subscriber holds, with the
// allocations counted (the goal is none).
#include <benchmark/benchmark.h>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/gateways/ProxyControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;

namespace {

constexpr zorbel::uint16 kNumAddresses = 1000;

/** A connected upstream that counts the subscription requests it is given. */
class CountingUpstream : public ProxyControlPointValueUpdateGateway {
 public:
  CountingUpstream() : ProxyControlPointValueUpdateGateway(ControlPointValueUpdateGatewayRef(), zorbel::kOK) {}
  zorbel::status_t AddMixerSubscription(const IControlPointAddressSet&, IControlPointValueSubscriber*) override {
    ++subscribeRequests;
    return zorbel::kOK;
  }
  zorbel::status_t RemoveMixerSubscription(const IControlPointAddressSet&, IControlPointValueSubscriber*) override {
    ++unsubscribeRequests;
    return zorbel::kOK;
  }
  bool IsConnected() const override { return true; }
  zorbel::int64 subscribeRequests = 0;
  zorbel::int64 unsubscribeRequests = 0;
};

class Subscriber : public IControlPointValueSubscriber {
 public:
  void ControlPointValueUpdated(const ControlPointAddress&, const ControlPointValue&) override { ++updates; }
  zorbel::int64 updates = 0;
};

/** The hub over a counting upstream, connected. */
struct Stack {
  Stack() : hub(nullptr, ControlPointValueUpdateGatewayRef(&upstream, false), nullptr) {
    hub.NotifyUpstreamConnected();
    subscriber.ChangeGateway(&hub, false);
  }
  CountingUpstream upstream;
  BasicControlPointValueUpdateGateway hub;
  Subscriber subscriber;
};

ControlPointAddress Level(zorbel::uint16 i) { return ControlPointAddress(CPK_Input, CPK_Level, i); }

void SubscribeAll(Stack& stack, bool subscribe) {
  SingleAddressSet address;
  for (zorbel::uint16 i = 0; i < kNumAddresses; i++) {
    address.SetAddress(Level(i));
    if (subscribe)
      (void)stack.hub.AddMixerSubscription(address, &stack.subscriber);
    else
      (void)stack.hub.RemoveMixerSubscription(address, &stack.subscriber);
  }
}

void ReportRequests(benchmark::State& state, const Stack& stack) {
  const double n = double(state.iterations());
  state.counters["subscribe_requests_per_round"] = double(stack.upstream.subscribeRequests) / n;
  state.counters["unsubscribe_requests_per_round"] = double(stack.upstream.unsubscribeRequests) / n;
  state.SetItemsProcessed(state.iterations() * 2 * kNumAddresses);
}

}  // namespace

static void BM_SubscribeThousandOutsideGroups(benchmark::State& state) {
  Stack stack;
  for (auto _ : state) {
    SubscribeAll(stack, true);
    SubscribeAll(stack, false);
  }
  ReportRequests(state, stack);
}
BENCHMARK(BM_SubscribeThousandOutsideGroups);

static void BM_SubscribeThousandInsideOneGroup(benchmark::State& state) {
  Stack stack;
  for (auto _ : state) {
    stack.hub.BeginUndoGroup(nullptr);
    SubscribeAll(stack, true);
    stack.hub.EndUndoGroup(nullptr);
    stack.hub.BeginUndoGroup(nullptr);
    SubscribeAll(stack, false);
    stack.hub.EndUndoGroup(nullptr);
  }
  ReportRequests(state, stack);
}
BENCHMARK(BM_SubscribeThousandInsideOneGroup);

static void BM_SubscribeAndUnsubscribeHeldAddress(benchmark::State& state) {
  Stack stack;
  Subscriber holder;
  holder.ChangeGateway(&stack.hub, false);
  const SingleAddressSet address(Level(0));
  (void)stack.hub.AddMixerSubscription(address, &holder);
  stack.hub.GetCallbackRecord(Level(0))->StoreValue(ControlPointValue(1.0f));
  // One round first, so that the tables have their room.
  (void)stack.hub.AddMixerSubscription(address, &stack.subscriber);
  (void)stack.hub.RemoveMixerSubscription(address, &stack.subscriber);

  const zorbel::int64 requestsBefore = stack.upstream.subscribeRequests + stack.upstream.unsubscribeRequests;
  const testsupport::AllocationCounter counter;
  for (auto _ : state) {
    (void)stack.hub.AddMixerSubscription(address, &stack.subscriber);
    (void)stack.hub.RemoveMixerSubscription(address, &stack.subscriber);
  }
  state.counters["allocations_per_round"] = double(counter.Allocations()) / double(state.iterations());
  state.counters["upstream_requests"] =
      double(stack.upstream.subscribeRequests + stack.upstream.unsubscribeRequests - requestsBefore);
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SubscribeAndUnsubscribeHeldAddress);
