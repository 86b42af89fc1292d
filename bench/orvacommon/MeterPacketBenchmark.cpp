// The meter packet path. BM_CompressedBatch: one batch of two compressed packets (two stream keys)
// through the receiver's intake, end of batch, inflate and hand-over, the hook only counting.
// BM_InflateVsUncompress: the receiver's kept inflate state against zlib's uncompress (the peer,
// which sets up and frees its state for every packet) on the same packets in the same run; the
// counters give both per packet and the ratio uncompress / kept state.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <vector>

#include "mcast/MeterPacketInflater.h"
#include "mcast/UDPPacketReceiver.h"

namespace {

using namespace orvacommon;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;
using Bytes = std::vector<uint8>;

constexpr uint32 kSystemKey = 0x1234;

/** Meter data as a system fills it: levels that change a little from value to value. */
Bytes MeterData(size_t n, uint32 seed) {
  Bytes data(n);
  for (size_t i = 0; i < n; i++) data[i] = uint8(90 + ((i * 7 + seed) % 11));
  return data;
}

Bytes CompressedPacket(uint8 stream, uint8 role, uint16 seq, const Bytes& data) {
  UDPPacketHeaderInfo h;
  h.systemID = kSystemKey;
  h.meterStreamID = stream;
  h.packetRoleID = role;
  h.packetSetSize = 1;
  h.packetSeqNum = seq;
  h.period = 20;
  h.sysClock = seq;
  Bytes p(UDPPacketHeaderInfo::kHeaderSize);
  h.WriteToPacket(UDPPacketHeaderInfo::kCompressedKind, p.data());
  uLongf size = compressBound(uLong(data.size()));
  Bytes body(size);
  (void)compress(body.data(), &size, data.data(), uLong(data.size()));
  p.insert(p.end(), body.begin(), body.begin() + size);
  return p;
}

class CountingReceiver : public UDPPacketReceiver {
 public:
  CountingReceiver(const MeterGeometry& g, IMulticastUDPSocketProvider* p) : UDPPacketReceiver(g, p) {}
  zorbel::uint64 bytes = 0;

 protected:
  bool IsAddressBlockWanted(const BlockAddressSet&) const override { return true; }
  void HandleMeterPacket(const uint8*, uint32 numBytes, bool) override { bytes += numBytes; }
  void HandleAllStreamsPanicked(bool) override {}
};

class DummySocketObject : public IMulticastUDPSocketObject {};
class DummyProvider : public IMulticastUDPSocketProvider {
 public:
  zorbel::status_t CreateMulticastUDPSocketObject(ConstMulticastUDPSocketObjectRef& ret, IUDPPacketReceiver*,
                                                  const MeterGeometry&, uint8) override {
    ret.SetRef(new DummySocketObject);
    return zorbel::kOK;
  }
};

void BM_CompressedBatch(benchmark::State& state) {
  MeterGeometry geometry;
  geometry.SetSystemKey(kSystemKey);
  BlockAddressSet block;
  block.SetCorners(ControlPointAddress(CPK_Input, 0, CPK_Level), ControlPointAddress(CPK_Input, 63, CPK_Level));
  MeterDataLocation a, b;
  a.group = 2;
  b.group = 7;
  b.page = 3;
  (void)geometry.PutMeterDataLocation(block, a);
  block.SetCorners(ControlPointAddress(CPK_Output, 0, CPK_Level), ControlPointAddress(CPK_Output, 63, CPK_Level));
  (void)geometry.PutMeterDataLocation(block, b);
  DummyProvider provider;
  CountingReceiver receiver(geometry, &provider);
  receiver.ApplySocketChanges();

  // 256 packets per key with fresh sequence numbers, prepared before timing.
  std::vector<ReceivedMeterData> records;
  for (uint16 seq = 1; seq <= 256; seq++) {
    for (const auto& key : {std::make_pair(uint8(2), uint8(0)), std::make_pair(uint8(7), uint8(3))}) {
      const Bytes p = CompressedPacket(key.first, key.second, seq, MeterData(1200, seq));
      ReceivedMeterData r;
      (void)r.header.SetFromPacket(p.data(), uint32(p.size()));
      r.payload = zorbel::GetByteBufferFromPool(uint32(p.size()), p.data());
      records.push_back(r);
    }
  }
  size_t next = 0;
  uint16 round = 0;
  for (auto _ : state) {
    if (next == records.size()) {
      // Another round of numbers, so that the window keeps accepting them.
      state.PauseTiming();
      round++;
      for (size_t i = 0; i < records.size(); i++) records[i].header.packetSeqNum = uint16(round * 256 + 1 + i / 2);
      next = 0;
      state.ResumeTiming();
    }
    receiver.BeginPacketBatch();
    receiver.PacketReceived(records[next]);
    receiver.PacketReceived(records[next + 1]);
    receiver.EndPacketBatch();
    next += 2;
  }
  benchmark::DoNotOptimize(receiver.bytes);
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_CompressedBatch);

void BM_InflateVsUncompress(benchmark::State& state) {
  std::vector<Bytes> packets;
  for (uint32 i = 0; i < 64; i++) packets.push_back(CompressedPacket(2, 0, uint16(i), MeterData(1200, i)));
  Bytes out(64 * 1024);
  MeterPacketInflater inflater;
  double keptNanos = 0, uncompressNanos = 0;
  zorbel::uint64 n = 0;
  for (auto _ : state) {
    const Bytes& p = packets[n++ % packets.size()];
    const uint8* in = p.data() + UDPPacketHeaderInfo::kHeaderSize;
    const uint32 inSize = uint32(p.size()) - UDPPacketHeaderInfo::kHeaderSize;

    auto t0 = std::chrono::steady_clock::now();
    uint32 length = 0;
    benchmark::DoNotOptimize(inflater.Inflate(in, inSize, out.data(), uint32(out.size()), length));
    auto t1 = std::chrono::steady_clock::now();
    uLongf destLen = uLongf(out.size());
    benchmark::DoNotOptimize(uncompress(out.data(), &destLen, in, inSize));
    auto t2 = std::chrono::steady_clock::now();

    keptNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
    uncompressNanos += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  if (n > 0) {
    state.counters["kept_ns"] = keptNanos / double(n);
    state.counters["uncompress_ns"] = uncompressNanos / double(n);
    state.counters["uncompress_over_kept"] = (keptNanos > 0) ? uncompressNanos / keptNanos : 0;
  }
}
BENCHMARK(BM_InflateVsUncompress);

}  // namespace
