// Fakes for the gateway tests: an in-memory byte stream, an in-memory datagram channel with
// sources and destinations, and a receiver that records the calls it gets.
#ifndef TESTS_ZORBEL_IOGATEWAY_GATEWAYTESTSUPPORT_H
#define TESTS_ZORBEL_IOGATEWAY_GATEWAYTESTSUPPORT_H

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "dataio/PacketDataIO.h"
#include "iogateway/AbstractGatewayMessageReceiver.h"
#include "message/Message.h"
#include "zorbel/zlib/ZLibTestBlocks.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

/** Reads come from `input` (at most readChunk bytes per call; 0 when empty, or -1 with
 *  failReads); writes go to `output` (at most writeChunk bytes per call, a gathered write counting
 *  as one call; -1 with failWrites). */
class MemoryStreamDataIO : public zorbel::DataIO {
 public:
  int32_t Read(void* buffer, uint32_t size) override {
    ++readCalls;
    if (failReads) return -1;
    uint32_t n = 0;
    while (n < size && n < readChunk && !input.empty()) {
      static_cast<uint8_t*>(buffer)[n++] = input.front();
      input.pop_front();
    }
    return int32_t(n);
  }
  int32_t Write(const void* buffer, uint32_t size) override {
    const zorbel::ByteRange range = {static_cast<const uint8_t*>(buffer), size};
    return WriteGather(&range, 1);
  }
  int32_t WriteGather(const zorbel::ByteRange* ranges, uint32_t numRanges) override {
    ++writeCalls;
    if (failWrites) return -1;
    uint32_t total = 0;
    for (uint32_t i = 0; i < numRanges && total < writeChunk; i++) {
      const uint32_t n = (ranges[i].numBytes < writeChunk - total) ? ranges[i].numBytes : (writeChunk - total);
      output.insert(output.end(), ranges[i].bytes, ranges[i].bytes + n);
      total += n;
    }
    return int32_t(total);
  }
  void FlushOutput() override { ++flushes; }
  void Shutdown() override {}
  const zorbel::ConstSocketRef& GetReadSelectSocket() const override { return zorbel::GetNullSocketRef(); }
  const zorbel::ConstSocketRef& GetWriteSelectSocket() const override { return zorbel::GetNullSocketRef(); }

  void Feed(const Bytes& b) { input.insert(input.end(), b.begin(), b.end()); }

  std::deque<uint8_t> input;
  Bytes output;
  uint32_t readChunk = 0xFFFFFFFF;
  uint32_t writeChunk = 0xFFFFFFFF;
  bool failReads = false;
  bool failWrites = false;
  int readCalls = 0;
  int writeCalls = 0;
  int flushes = 0;
};

/** Datagrams in `incoming` (each with its source) are read one per call; sent datagrams are kept
 *  with their destination (the invalid endpoint for Write). */
class MemoryPacketDataIO : public zorbel::PacketDataIO {
 public:
  explicit MemoryPacketDataIO(uint32_t maxPacketSize = 1388) : mMax(maxPacketSize) {}

  uint32_t GetMaximumPacketSize() const override { return mMax; }
  const zorbel::IPAddressAndPort& GetPacketSendDestination() const override { return mDestination; }
  zorbel::status_t SetPacketSendDestination(const zorbel::IPAddressAndPort& d) override {
    mDestination = d;
    return zorbel::kOK;
  }
  int32_t ReadFrom(void* buffer, uint32_t size, zorbel::IPAddressAndPort& retSource) override {
    if (incoming.empty()) return 0;
    std::pair<Bytes, zorbel::IPAddressAndPort> d = incoming.front();
    incoming.pop_front();
    const uint32_t n = d.first.size() < size ? uint32_t(d.first.size()) : size;
    std::copy(d.first.begin(), d.first.begin() + n, static_cast<uint8_t*>(buffer));
    retSource = d.second;
    return int32_t(n);
  }
  int32_t WriteTo(const void* bytes, uint32_t size, const zorbel::IPAddressAndPort& destination) override {
    sent.emplace_back(Bytes(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size), destination);
    return int32_t(size);
  }
  int32_t Write(const void* bytes, uint32_t size) override { return WriteTo(bytes, size, zorbel::IPAddressAndPort()); }
  void FlushOutput() override {}
  void Shutdown() override {}
  const zorbel::ConstSocketRef& GetReadSelectSocket() const override { return zorbel::GetNullSocketRef(); }
  const zorbel::ConstSocketRef& GetWriteSelectSocket() const override { return zorbel::GetNullSocketRef(); }

  std::deque<std::pair<Bytes, zorbel::IPAddressAndPort>> incoming;
  std::vector<std::pair<Bytes, zorbel::IPAddressAndPort>> sent;

 private:
  uint32_t mMax;
  zorbel::IPAddressAndPort mDestination;
};

/** Records "B", "M", "A", "E" in call order, and the Messages received. */
class RecordingReceiver : public zorbel::AbstractGatewayMessageReceiver {
 public:
  void MessageReceivedFromGateway(const zorbel::MessageRef& msg, void*) override {
    events += "M";
    messages.push_back(msg);
  }
  void AfterMessageReceivedFromGateway(const zorbel::MessageRef&, void*) override { events += "A"; }
  void BeginMessageReceivedFromGatewayBatch() override { events += "B"; }
  void EndMessageReceivedFromGatewayBatch() override { events += "E"; }

  std::string events;
  std::vector<zorbel::MessageRef> messages;
};

inline Bytes FlatBytes(const zorbel::Message& m) {
  Bytes b(m.FlattenedSize());
  m.Flatten(b.data());
  return b;
}

/** A frame with the given header fields and body. */
inline Bytes Frame(uint32_t bodySizeField, uint32_t encoding, const Bytes& body) {
  Bytes f;
  PutLE32(f, bodySizeField);
  PutLE32(f, encoding);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

inline Bytes PlainFrame(const zorbel::Message& m) {
  const Bytes body = FlatBytes(m);
  return Frame(uint32_t(body.size()), 0x456E6330, body);
}

}  // namespace testsupport

#endif
