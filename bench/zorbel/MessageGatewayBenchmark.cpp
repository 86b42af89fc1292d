// Framing and unframing throughput of the Message gateway, plain ('Enc0') and compressed ('Enc6'),
// for a request-like Message of a few hundred bytes. Bytes per second count frame bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dataio/DataIO.h"
#include "iogateway/MessageIOGateway.h"

using namespace zorbel;

namespace {

// Measures a Message gateway in both directions without a socket, using an in-memory DataIO that
// counts what is written and serves what was loaded into it. The framing run queues one Message
// and drains it in each iteration. The unframing run first builds a stream of 1000 frames with a
// sending gateway, then feeds that stream to a new receiving gateway in each pass. The benchmark
// argument is added to kEnc0 to choose the encoding, so 6 gives 0x456E6336, which is 'Enc6'.
constexpr uint32 kEnc0 = 0x456E6330;

// Keeps written bytes; reads back what was loaded into it.
class LoopDataIO : public DataIO {
 public:
  int32 Read(void* buffer, uint32 size) override {
    // readPos grows by at most left, so it can't pass input.size() and this unsigned subtraction
    // can't wrap. Once the input is used up, left is 0 and Read returns 0.
    const uint32 left = uint32(input.size()) - readPos;
    const uint32 n = size < left ? size : left;
    if (n) memcpy(buffer, input.data() + readPos, n);
    readPos += n;
    return int32(n);
  }
  int32 Write(const void* /*buffer*/, uint32 size) override {
    written += size;
    return int32(size);
  }
  void FlushOutput() override {}
  void Shutdown() override {}
  const ConstSocketRef& GetReadSelectSocket() const override { return GetNullSocketRef(); }
  const ConstSocketRef& GetWriteSelectSocket() const override { return GetNullSocketRef(); }

  std::vector<uint8> input;
  uint32 readPos = 0;
  uint64 written = 0;
};

class CountingReceiver : public AbstractGatewayMessageReceiver {
 public:
  void MessageReceivedFromGateway(const MessageRef&, void*) override { ++count; }
  uint64 count = 0;
};

MessageRef RequestLikeMessage(uint32 i) {
  MessageRef m = GetMessageFromPool(FourCC("qnt1"));
  (void)m()->AddString("name", "Channel/Input/Fader");
  (void)m()->AddInt32("index", int32(i % 96));
  // Sixteen values under one field name. The i % 7 term varies the content between frames: i = 8
  // gives 1, 1001, up to 15001.
  for (int k = 0; k < 16; k++) (void)m()->AddInt64("vals", int64(k * 1000 + (i % 7)));
  (void)m()->AddString("path", "/console/surface/bank/layer/strip");
  return m;
}

void BM_Frame(benchmark::State& state) {
  const uint32 encoding = kEnc0 + uint32(state.range(0));
  MessageIOGatewayRef gw(new MessageIOGateway(encoding));
  Ref<LoopDataIO> io(new LoopDataIO);
  gw()->SetDataIO(DataIORef(io(), true));
  MessageRef m = RequestLikeMessage(1);
  for (auto _ : state) {
    (void)gw()->AddOutgoingMessage(m);
    benchmark::DoNotOptimize(gw()->DoOutput());
  }
  // io outlives the loop, so written is already the total over all iterations.
  state.SetBytesProcessed(int64_t(io()->written));
  state.SetItemsProcessed(state.iterations());
}

void BM_Unframe(benchmark::State& state) {
  const uint32 encoding = kEnc0 + uint32(state.range(0));
  constexpr uint32 kFrames = 1000;
  // One stream of frames, made once by a sending gateway.
  MessageIOGatewayRef tx(new MessageIOGateway(encoding));
  std::vector<uint8> stream;
  for (uint32 i = 0; i < kFrames; i++) {
    ByteBufferRef f = tx()->FlattenHeaderAndMessage(RequestLikeMessage(i));
    stream.insert(stream.end(), f()->GetBuffer(), f()->GetBuffer() + f()->GetNumBytes());
  }
  uint64 bytes = 0;
  CountingReceiver rec;
  for (auto _ : state) {
    state.PauseTiming();
    MessageIOGatewayRef rx(new MessageIOGateway);  // a fresh receive stream per pass
    Ref<LoopDataIO> io(new LoopDataIO);
    // Copied while the clock is stopped. A new LoopDataIO starts at readPos 0, so each pass reads
    // the whole stream again.
    io()->input = stream;
    rx()->SetDataIO(DataIORef(io(), true));
    state.ResumeTiming();
    benchmark::DoNotOptimize(rx()->DoInput(rec));
    bytes += stream.size();
  }
  state.SetBytesProcessed(int64_t(bytes));
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

}  // namespace

BENCHMARK(BM_Frame)->Arg(0)->Arg(6)->ArgName("level");
BENCHMARK(BM_Unframe)->Arg(0)->Arg(6)->ArgName("level");
