// Fuzzes the Message gateway's decoding of what a peer sends: a byte stream of frames (TCP) or a
// series of datagrams from several senders (UDP), in every encoding, plain and compressed, with
// compressed streams that continue from frame to frame.
//
// Whatever arrives must be delivered as Messages or refused (a failed stream, a dropped
// datagram); the gateway must never crash, read or write out of bounds, leak, or take memory that
// the bytes do not justify. Checked besides: an input call reports no more bytes than it was
// given, a failed gateway stays failed, and every delivered Message flattens within its size.
//
// Input: byte 0 chooses the mode (bit 0: datagrams), the body limit (bit 1: 64 KiB and at most 64
// nested Messages in a body, else none but the default bound of nested Messages)
// and, for a stream, the most bytes one read yields (bits 2-7: 1 << n, so frames arrive cut at
// every place); the rest is the stream, or datagrams each preceded by one byte naming the sender
// (low 2 bits) and a 16-bit little-endian length.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../FuzzPackets.h"
#include "iogateway/MessageIOGateway.h"
#include "syslog/LogLineCallback.h"
#include "syslog/SysLog.h"

using namespace zorbel;

namespace {

constexpr uint32 kBodyLimit = 64 * 1024;
constexpr uint32 kNestedLimit = 64;  // with the body limit: small enough for the inputs to pass it
constexpr uint32 kMaxPacketSize = 1388;

class DiscardingLogger : public LogLineCallback {
 protected:
  void LogLine(const LogCallbackArgs&) override {}
};

void Check(bool condition, const char* what) {
  if (condition) return;
  fprintf(stderr, "fuzz check failed: %s\n", what);
  abort();
}

/** The input as a stream, at most readLimit bytes per read. */
class InputStream : public DataIO {
 public:
  InputStream(const uint8* data, uint32 size, uint32 readLimit) : mData(data), mLeft(size), mReadLimit(readLimit) {}
  int32 Read(void* buffer, uint32 size) override {
    uint32 n = (size < mReadLimit) ? size : mReadLimit;
    if (n > mLeft) n = mLeft;
    if (n > 0) memcpy(buffer, mData, n);
    mData += n;
    mLeft -= n;
    return int32(n);
  }
  int32 Write(const void*, uint32 size) override { return int32(size); }
  void FlushOutput() override {}
  void Shutdown() override {}
  const ConstSocketRef& GetReadSelectSocket() const override { return GetNullSocketRef(); }
  const ConstSocketRef& GetWriteSelectSocket() const override { return GetNullSocketRef(); }
  uint32 Left() const { return mLeft; }

 private:
  const uint8* mData;
  uint32 mLeft;
  uint32 mReadLimit;
};

/** Uses each delivered Message as a receiver would. */
class CheckingReceiver : public AbstractGatewayMessageReceiver {
 public:
  void MessageReceivedFromGateway(const MessageRef& msg, void*) override {
    Check(msg() != nullptr, "a delivered Message exists");
    const uint32 size = msg()->FlattenedSize();
    std::vector<uint8> bytes(size);
    msg()->Flatten(bytes.data());  // AddressSanitizer reports a write past the announced size
    (void)msg()->CalculateChecksum(true);
    numDelivered++;
  }
  uint32 numDelivered = 0;
};

void FuzzStream(const uint8* data, uint32 size, uint32 readLimit, uint32 bodyLimit) {
  MessageIOGatewayRef gateway(new MessageIOGateway);
  gateway()->SetMaxIncomingMessageSize(bodyLimit);
  gateway()->SetMaxInflatedMessageSize(bodyLimit);  // what a body may inflate to, as small
  if (bodyLimit == kBodyLimit) gateway()->SetMaxIncomingNestedMessages(kNestedLimit);
  Ref<InputStream> stream(new InputStream(data, size, readLimit));
  gateway()->SetDataIO(DataIORef(stream(), true));
  CheckingReceiver receiver;
  uint64 total = 0;
  while (true) {
    const uint32 before = stream()->Left();
    int32 got;
    {
      GatewayInputCallGuard call(receiver);
      got = gateway()->DoInput(receiver);
    }
    if (got < 0) {
      Check(gateway()->IsUnrecoverableErrorFlagSet(), "an input call fails only with the gateway");
      Check(gateway()->DoInput(receiver) == -1, "a failed gateway stays failed");
      break;
    }
    Check(uint32(got) == before - stream()->Left(), "an input call reports the bytes it read");
    total += uint32(got);
    // A call that ended at its input slice leaves input for the next one.
    if ((got == 0) && !gateway()->HasBufferedInput()) break;
  }
  Check(total <= size, "no more bytes are read than were sent");
}

void FuzzPackets(const uint8* data, uint32 size, uint32 bodyLimit) {
  static const IPAddressAndPort kSenders[4] = {
      IPAddressAndPort(IPAddress(0x0A000001, 0), 5000), IPAddressAndPort(IPAddress(0x0A000002, 0), 5000),
      IPAddressAndPort(IPAddress(0x0A000001, 0), 5001), IPAddressAndPort()};
  MessageIOGatewayRef gateway(new MessageIOGateway);
  gateway()->SetMaxIncomingMessageSize(bodyLimit);
  gateway()->SetMaxInflatedMessageSize(bodyLimit);
  if (bodyLimit == kBodyLimit) gateway()->SetMaxIncomingNestedMessages(kNestedLimit);
  Ref<fuzzsupport::InputPackets> packets(new fuzzsupport::InputPackets(kMaxPacketSize));
  gateway()->SetDataIO(DataIORef(packets(), true));
  while (size >= 3) {
    const uint32 length = uint32(data[1]) | (uint32(data[2]) << 8);
    fuzzsupport::InputPackets::Datagram d;
    d.source = kSenders[data[0] & 3];
    data += 3;
    size -= 3;
    const uint32 n = (length < size) ? length : size;
    d.bytes.assign(data, data + n);
    data += n;
    size -= n;
    if (!d.bytes.empty()) packets()->datagrams.push_back(d);
  }
  CheckingReceiver receiver;
  while (!packets()->datagrams.empty()) {
    GatewayInputCallGuard call(receiver);
    Check(gateway()->DoInput(receiver) >= 0, "a bad datagram never fails the gateway");
  }
  Check(!gateway()->IsUnrecoverableErrorFlagSet(), "datagrams leave the gateway usable");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)SetConsoleLogLevel(ZORBEL_LOG_NONE);
  (void)AddLogCallback(ConstRef<LogCallback>(new DiscardingLogger()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFFFFFFu) return 0;
  const uint8 mode = data[0];
  const uint32 bodyLimit = (mode & 2) ? kBodyLimit : 0xFFFFFFFF;
  if (mode & 1)
    FuzzPackets(data + 1, uint32(size - 1), bodyLimit);
  else
    FuzzStream(data + 1, uint32(size - 1), 1u << ((mode >> 2) % 32), bodyLimit);
  return 0;
}
