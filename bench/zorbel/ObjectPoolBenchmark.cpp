// Cost of obtaining and releasing pooled objects, against plain heap allocation, on one thread
// and with several threads sharing one pool (where the pool's mutex is contended).
#include <benchmark/benchmark.h>

#include <new>

#include "util/ObjectPool.h"
#include "util/RefCount.h"

using namespace zorbel;

namespace {

// About the size of a Message.
class Pooled : public RefCountable {
 public:
  char payload[72] = {};
};

ObjectPool<Pooled> gPool;

void BM_PoolObtainRelease(benchmark::State& state) {
  for (auto _ : state) {
    Pooled* p = gPool.ObtainObject();
    benchmark::DoNotOptimize(p);
    gPool.ReleaseObject(p);
  }
}
BENCHMARK(BM_PoolObtainRelease)->ThreadRange(1, 4)->UseRealTime();

// A burst of objects held at once, as a batch of Messages would be.
void BM_PoolObtainReleaseBurst(benchmark::State& state) {
  const int burst = int(state.range(0));
  Pooled* held[256];
  for (auto _ : state) {
    for (int i = 0; i < burst; i++) held[i] = gPool.ObtainObject();
    benchmark::DoNotOptimize(held);
    for (int i = 0; i < burst; i++) gPool.ReleaseObject(held[i]);
  }
  state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_PoolObtainReleaseBurst)->Arg(16)->Arg(256)->ThreadRange(1, 4)->UseRealTime();

// Through counting references, as the library's users hold pooled objects.
void BM_PoolThroughReference(benchmark::State& state) {
  for (auto _ : state) {
    Ref<Pooled> r(gPool.ObtainObject());
    Ref<Pooled> copy = r;
    benchmark::DoNotOptimize(copy());
  }
}
BENCHMARK(BM_PoolThroughReference)->ThreadRange(1, 4)->UseRealTime();

void BM_HeapNewDelete(benchmark::State& state) {
  for (auto _ : state) {
    Pooled* p = new (std::nothrow) Pooled;
    benchmark::DoNotOptimize(p);
    delete p;
  }
}
BENCHMARK(BM_HeapNewDelete)->ThreadRange(1, 4)->UseRealTime();

}  // namespace
