// The hub's event delivery: one report of 1 or 4 event names against 32 held patterns (simple
// syntax, compiled once) shared by 8 or 64 subscribers; each name matches 2 of them (cue1*, cue12*).
// Every matching subscriber is told once per name. Allocations are counted per report: the
// working set of a delivery is emptied, not rebuilt, so the goal in steady state is none.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "message/Message.h"
#include "QuietUpstream.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;
using benchsupport::QuietUpstream;

namespace {

constexpr int kPatterns = 32;

class Listener : public IControlPointValueSubscriber {
 public:
  void EventReceived(const zorbel::String&) override { ++events; }
  zorbel::int64 events = 0;
};

}  // namespace

static void BM_DeliverEvents(benchmark::State& state) {
  const size_t subscribers = size_t(state.range(0));
  const int names = int(state.range(1));
  QuietUpstream upstream;
  BasicControlPointValueUpdateGateway hub(nullptr, ControlPointValueUpdateGatewayRef(&upstream, false), nullptr);
  hub.NotifyUpstreamConnected();
  std::vector<Listener> listeners(subscribers);
  for (size_t i = 0; i < subscribers; i++) {
    listeners[i].ChangeGateway(&hub, false);
    // Every subscriber holds four of the patterns: cue<k>*, with k spread over the 32.
    for (int k = 0; k < 4; k++) {
      const std::string pattern = "cue" + std::to_string((int(i) + 8 * k) % kPatterns) + "*";
      (void)hub.AddEventSubscription(pattern.c_str(), &listeners[i]);
    }
  }
  // "cue123" matches cue1* and cue12*.
  zorbel::MessageRef report(new zorbel::Message(zorbel::FourCC("qnr5")));
  for (int n = 0; n < names; n++) (void)report()->AddString("evn", "cue123");
  const zorbel::ConstMessageRef events(report);
  hub.DeliverEvents(events);  // the working set grows once

  zorbel::int64 before = 0;
  for (const Listener& l : listeners) before += l.events;
  const testsupport::AllocationCounter counter;
  for (auto _ : state) hub.DeliverEvents(events);
  zorbel::int64 after = 0;
  for (const Listener& l : listeners) after += l.events;

  const double n = double(state.iterations());
  state.counters["allocations_per_report"] = double(counter.Allocations()) / n;
  state.counters["told_per_report"] = double(after - before) / n;
  state.SetItemsProcessed(state.iterations() * names);
}
BENCHMARK(BM_DeliverEvents)->Args({8, 1})->Args({64, 1})->Args({64, 4});
