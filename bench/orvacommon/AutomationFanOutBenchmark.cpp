// The automation stack's hot path: one delivery of a '!Pr2' with the 256 node entries of a map,
// decoded by the network part and fanned out by the Basic part to 8 subscribers of the map's
// nodes (the map watchers' pattern), half of them with a filter; entries per second, and the
// allocations of one delivery once every subscriber knows every entry.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "automation/CompleteAutomationUpdateGateway.h"
#include "glue/INetworkTransmitter.h"
#include "regex/ValueExistsQueryFilter.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;
using zorbel::MessageRef;
using zorbel::String;

namespace {

constexpr int kNumEntries = 256;
constexpr int kNumSubscribers = 8;

class NullTransmitter : public INetworkTransmitter {
 public:
  void UndoGroupBegun(zorbel::uint32) override {}
  zorbel::status_t SendMessageToServer(const MessageRef&, zorbel::uint32) override { return zorbel::kOK; }
  void UndoGroupEnded(zorbel::uint32) override {}
  bool IsReadyToSend(zorbel::uint32) override { return true; }
  void SetPendingUndoTitle(const String&) override {}
  void RequestDataGeneration(zorbel::uint32) override {}
  String GetRequestKeyText(zorbel::uint32, const IControlPointAddressSet*, const IControlPointValueSet*,
                           const IControlPointValueSet*, const String&) override {
    return String();
  }
};

class Watcher : public IAutomationSubscriber {
 public:
  void AutomationEntryUpdated(const String&, const MessageRef&) override { ++updates; }
  zorbel::int64 updates = 0;
};

struct Setup {
  Setup() : stack(nullptr, false, false, &transmitter, 1), watchers(kNumSubscribers) {
    const zorbel::ConstQueryFilterRef positioned(new zorbel::ValueExistsQueryFilter("sn_pos"));
    for (int i = 0; i < kNumSubscribers; i++) {
      watchers[i].ChangeAutomationGateway(&stack);
      (void)stack.AddAutomationSubscription("default/maps/1/nodes/*",
                                            (i % 2) ? positioned : zorbel::ConstQueryFilterRef(), &watchers[i], false);
    }
    stack.ServerConnected();
    delivery = zorbel::GetMessageFromPool(zorbel::FourCC("!Pr2"));
    for (int n = 0; n < kNumEntries; n++) {
      MessageRef node = zorbel::GetMessageFromPool(zorbel::FourCC("dboh"));
      (void)node()->AddPoint("sn_pos", zorbel::Point(float(n), 0.5f));
      (void)delivery()->AddMessage(("/zonegram/db/kqproj/default/maps/1/nodes/" + std::to_string(n)).c_str(), node);
    }
  }
  ~Setup() {
    for (Watcher& w : watchers) w.ChangeAutomationGateway(nullptr);
  }
  void Deliver() {
    stack.BeginMessageBatch();
    (void)stack.MessageReceived(delivery);
    stack.EndMessageBatch();
  }

  NullTransmitter transmitter;
  CompleteAutomationUpdateGateway stack;
  std::vector<Watcher> watchers;
  MessageRef delivery;
};

void BM_FanOutOfMapNodes(benchmark::State& state) {
  Setup s;
  s.Deliver();  // every watcher knows every entry from now on
  testsupport::AllocationCounter counter;
  s.Deliver();
  state.counters["allocations_per_delivery"] = double(counter.Allocations());
  for (auto _ : state) s.Deliver();
  state.SetItemsProcessed(state.iterations() * kNumEntries * kNumSubscribers);
}
BENCHMARK(BM_FanOutOfMapNodes);

}  // namespace
