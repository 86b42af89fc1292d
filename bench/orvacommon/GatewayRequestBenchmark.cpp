// The control point protocol's request and reply shape: a write request built from a table of
// pending writes and flattened for the wire, and a reply read back into pooled sets and pairs.
// Values alternate in runs, so the repeat bytes take part.
#include <benchmark/benchmark.h>

#include <vector>

#include "controlpoints/sets/TableAddressSet.h"
#include "controlpoints/sets/TableValueSet.h"
#include "util/GatewayMessageFunctions.h"

using namespace orvacommon;

namespace {

typedef zorbel::Hashtable<ControlPointAddress, ControlPointValue> PendingTable;

void FillPending(PendingTable& table, zorbel::int64 n) {
  for (zorbel::int64 i = 0; i < n; i++)
    (void)table.Put(ControlPointAddress(CPK_Input, CPK_Level, zorbel::uint16(i)),
                    ControlPointValue(float((i / 4) % 3) * 0.25f));
}

zorbel::MessageRef BuildRequest(PendingTable& table) {
  const TableAddressSet<ControlPointValue> addresses(&table);
  const TableValueSet<ControlPointAddress> values(&table);
  return CreateGatewayMessage(zorbel::FourCC("qnt4"), &addresses, &values, 0);
}

}  // namespace

static void BM_BuildAndFlattenRequest(benchmark::State& state) {
  PendingTable pending;
  FillPending(pending, state.range(0));
  std::vector<zorbel::uint8> wire;
  for (auto _ : state) {
    zorbel::MessageRef msg = BuildRequest(pending);
    wire.resize(msg()->FlattenedSize());
    msg()->Flatten(wire.data());
    benchmark::DoNotOptimize(wire.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildAndFlattenRequest)->Arg(1)->Arg(10)->Arg(200);

static void BM_ReadReply(benchmark::State& state) {
  PendingTable pending;
  FillPending(pending, state.range(0));
  zorbel::MessageRef sent = BuildRequest(pending);
  sent()->SetWhat(zorbel::FourCC("qnr1"));
  std::vector<zorbel::uint8> wire(sent()->FlattenedSize());
  sent()->Flatten(wire.data());
  PendingTable received;
  for (auto _ : state) {
    zorbel::MessageRef reply = zorbel::GetMessageFromPool(wire.data(), zorbel::uint32(wire.size()));
    ControlPointAddressSetRef addresses = GetAddressSetFromMessage(*reply());
    ControlPointValueSetRef values = GetValueSetFromMessage(*reply());
    received.Clear();
    (void)PutAddressesAndValues(*addresses(), *values(), received, 0xFFFFFFFF);
    benchmark::DoNotOptimize(received.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadReply)->Arg(1)->Arg(10)->Arg(200);
