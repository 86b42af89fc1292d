// The address sets on the road of every event: a one-address write built on the stack, restoring
// archived sets through the factory, and walking a block.
#include <benchmark/benchmark.h>

#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"

using namespace orvacommon;

static void BM_SingleWriteFromStack(benchmark::State& state) {
  const ControlPointAddress address(CPK_Input, CPK_Level, 5);
  const ControlPointValue value(0.5f);
  // Flatten is given no buffer size, so this must stay at least as large as the flattened form of
  // one address.
  zorbel::uint8 scratch[64];
  for (auto _ : state) {
    // Both sets are made inside the loop, so their construction and destruction are part of the
    // measured time.
    SingleAddressSet addresses(address);
    SingleValueSet values(value);
    // Declared after the sets, the iterator references are destroyed before them.
    ControlPointAddressSetIteratorRef ai;
    ControlPointValueSetIteratorRef vi;
    (void)addresses.GetIterator(ai);
    (void)values.GetIterator(vi);
    // A null pointer ends the walk; one value is drawn for each address, which keeps the two
    // iterators in step.
    while (const ControlPointAddress* a = ai()->GetNext()) {
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(vi()->GetNext());
    }
    addresses.Flatten(scratch);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SingleWriteFromStack);

static void BM_FactoryRestoreList(benchmark::State& state) {
  std::vector<ControlPointAddress> addresses;
  // The cast to 16 bits keeps the addresses distinct only up to 65536 entries; the largest
  // argument here is 64.
  for (zorbel::int64 i = 0; i < state.range(0); i++) addresses.push_back(ControlPointAddress(CPK_Input, CPK_Level, zorbel::uint16(i)));
  ListAddressSet list(addresses.data(), zorbel::uint32(addresses.size()));
  zorbel::Message archive;
  (void)list.SaveToArchive(archive);
  for (auto _ : state) {
    // The reference goes out of scope in each iteration, so letting go of the restored set is
    // timed too.
    ControlPointAddressSetRef set = ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(archive);
    benchmark::DoNotOptimize(set());
  }
}
BENCHMARK(BM_FactoryRestoreList)->Arg(1)->Arg(3)->Arg(64);

static void BM_BlockWalk(benchmark::State& state) {
  BlockAddressSet block;
  // Both corners are included and differ in two positions, 0 to 31 each, giving 32 x 32 = 1024
  // addresses per walk.
  block.SetCorners(ControlPointAddress(CPK_Input, 0, CPK_Level, 0), ControlPointAddress(CPK_Input, 31, CPK_Level, 31));
  for (auto _ : state) {
    ControlPointAddressSetIteratorRef it;
    (void)block.GetIterator(it);
    zorbel::uint32 n = 0;
    while (it()->GetNext()) n++;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * block.GetSize());
}
BENCHMARK(BM_BlockWalk);
