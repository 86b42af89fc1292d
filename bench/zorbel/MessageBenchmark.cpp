// Building, copying and discarding a Message of a dozen fields, the way requests and replies are
// made: mostly single values, a few multi-item fields, a nested Message and a raw buffer.
#include <benchmark/benchmark.h>

#include "message/Message.h"

namespace {

using namespace zorbel;

// Shared by the three benchmarks below, so build, copy and lookup all work on the same content.
// Adding again under one name makes a multi-item field: "a" holds 1, 2, 3 and "tags" two strings.
MessageRef BuildDozenFieldMessage() {
  MessageRef m = GetMessageFromPool(FourCC("qnt4"));
  MessageRef nested = GetMessageFromPool(FourCC("addr"));
  (void)nested()->AddInt32("row", 3);
  (void)m()->AddInt32("count", 12);
  (void)m()->AddInt64("time", 123456789);
  (void)m()->AddString("name", "matrix row");
  (void)m()->AddFloat("x", 0.25f);
  (void)m()->AddFloat("y", -0.5f);
  (void)m()->AddBool("on", true);
  (void)m()->AddInt32("a", 1);
  (void)m()->AddInt32("a", 2);
  (void)m()->AddInt32("a", 3);
  (void)m()->AddString("tags", "one");
  (void)m()->AddString("tags", "two");
  (void)m()->AddPoint("pos", Point(1.0f, 2.0f));
  (void)m()->AddMessage("sub", nested);
  (void)m()->AddData("raw", kRawDataTypeCode, "0123456789", 10);
  (void)m()->AddInt16("flags", 7);
  (void)m()->AddDouble("gain", 0.75);
  return m;
}

void BM_BuildAndDiscard(benchmark::State& state) {
  for (auto _ : state) {
    // The reference dies at the end of each pass, so the time covers letting go of the outer and
    // nested Message as well as building them.
    MessageRef m = BuildDozenFieldMessage();
    benchmark::DoNotOptimize(m());
  }
}
BENCHMARK(BM_BuildAndDiscard);

void BM_CopyAndDiscard(benchmark::State& state) {
  // Built once before the timed loop, so that only the copy and its release are measured.
  MessageRef source = BuildDozenFieldMessage();
  for (auto _ : state) {
    MessageRef copy = GetMessageFromPool(*source());
    benchmark::DoNotOptimize(copy());
  }
}
BENCHMARK(BM_CopyAndDiscard);

void BM_FindFields(benchmark::State& state) {
  MessageRef m = BuildDozenFieldMessage();
  for (auto _ : state) {
    int32 count = 0, a = 0;
    const String* name = nullptr;
    benchmark::DoNotOptimize(m()->FindInt32("count", count));
    // Item indices start at 0, so 2 asks for the last of the three items and gives a = 3.
    benchmark::DoNotOptimize(m()->FindInt32("a", 2, a));
    // The result comes back through a pointer, so no String is copied into a local here.
    benchmark::DoNotOptimize(m()->FindString("name", 0, name));
  }
}
BENCHMARK(BM_FindFields);

}  // namespace
