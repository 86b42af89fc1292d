// Throughput of the Message byte form: flattening (size pass plus write pass into a buffer that is
// reused) and unflattening (into a pooled Message that is reused), in bytes and Messages per
// second, for a small request-like Message and for a Message with large arrays.
#include <benchmark/benchmark.h>

#include <vector>

#include "message/Message.h"

namespace {

using namespace zorbel;

// About what a control point request carries: a dozen fields, a few of them nested Messages.
MessageRef RequestLikeMessage() {
  MessageRef m = GetMessageFromPool(FourCC("qnt1"));
  (void)m()->AddInt32("flags", 3);
  (void)m()->AddString("uk", "subscriber-key-17");
  (void)m()->AddInt64("evn", 123456789012LL);
  (void)m()->AddBool("k", true);
  for (int i = 0; i < 3; i++) {
    MessageRef value = GetMessageFromPool(FourCC("cpvs"));
    (void)value()->AddInt64("a", 0x0001000200030004LL + i);
    (void)value()->AddFloat("v", 0.5f * float(i));
    (void)value()->AddFloat("minv", -1000.0f);
    (void)value()->AddFloat("maxv", 1000.0f);
    (void)m()->AddMessage("v", value);
  }
  for (int i = 0; i < 4; i++) (void)m()->AddInt64("a", 0x0001000200030000LL + i);
  (void)m()->AddString("name", "Zonegram channel 5");
  (void)m()->AddDouble("t", 12.75);
  (void)m()->AddPoint("pos", Point(100.0f, -250.0f));
  (void)m()->AddInt16("idx", 5);
  (void)m()->AddData("raw", kRawDataTypeCode, "0123456789abcdef", 16);
  return m;
}

// Large arrays: the bulk paths of primitive arrays and many strings.
MessageRef LargeArraysMessage() {
  MessageRef m = GetMessageFromPool(FourCC("bulk"));
  for (int i = 0; i < 10000; i++) (void)m()->AddInt32("ints", i);
  for (int i = 0; i < 10000; i++) (void)m()->AddFloat("floats", float(i) * 0.25f);
  for (int i = 0; i < 2000; i++) (void)m()->AddDouble("doubles", double(i));
  for (int i = 0; i < 1000; i++) (void)m()->AddString("strings", "a string item of some length");
  std::vector<uint8> blob(65536, 0x5A);
  (void)m()->AddData("blob", kRawDataTypeCode, blob.data(), uint32(blob.size()));
  return m;
}

void Flatten(benchmark::State& state, const MessageRef& m) {
  std::vector<uint8> buffer(m()->FlattenedSize());
  for (auto _ : state) {
    const uint32 size = m()->FlattenedSize();
    m()->Flatten(buffer.data());
    benchmark::DoNotOptimize(size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
  state.SetItemsProcessed(state.iterations());
}

void Unflatten(benchmark::State& state, const MessageRef& m) {
  std::vector<uint8> buffer(m()->FlattenedSize());
  m()->Flatten(buffer.data());
  MessageRef target = GetMessageFromPool();
  for (auto _ : state) {
    const status_t ret = target()->Unflatten(buffer.data(), uint32(buffer.size()));
    if (ret.IsError()) state.SkipWithError(ret.GetText());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
  state.SetItemsProcessed(state.iterations());
}

void BM_FlattenRequest(benchmark::State& state) { Flatten(state, RequestLikeMessage()); }
void BM_UnflattenRequest(benchmark::State& state) { Unflatten(state, RequestLikeMessage()); }
void BM_FlattenLargeArrays(benchmark::State& state) { Flatten(state, LargeArraysMessage()); }
void BM_UnflattenLargeArrays(benchmark::State& state) { Unflatten(state, LargeArraysMessage()); }

}  // namespace

BENCHMARK(BM_FlattenRequest);
BENCHMARK(BM_UnflattenRequest);
BENCHMARK(BM_FlattenLargeArrays);
BENCHMARK(BM_UnflattenLargeArrays);
