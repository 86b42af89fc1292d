// Fuzzes the readers of what a Zonegram system sends for metering: meter packets (the 22-byte
// header, plain and compressed meter data, the per-key sequence window, expiry) and the meter
// geometry's archive. Whatever arrives must be used or refused with a status; it must never crash,
// read or write out of bounds, leak, or inflate beyond the room that the packet's own size allows.
//
// Input: byte 0 picks the reader, the rest is its data:
//   0  one datagram: parsed, handed to ParsePacket, then taken in as a batch and expired;
//   1  a series of datagrams, each as a little-endian uint16 length and its bytes; a length of 0
//      ends the batch (the series walks the sequence window, the newest-per-key table and the
//      clock sources);
//   2  a flattened Message read as a meter geometry, then printed, copied, compared and asked for
//      its stream locations.
//
// The receiver joins streams 0 to 7 with every role and the system key 0x1234, so that the seeds'
// packets pass its filters; its socket objects are dummies (nothing touches the network).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../FuzzSupport.h"
#include "controlpoints/MeterGeometry.h"
#include "mcast/UDPPacketReceiver.h"
#include "message/Message.h"
#include "support/ByteOrder.h"

using namespace orvacommon;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

constexpr uint32 kSystemKey = 0x1234;
constexpr uint8 kNumJoinedStreams = 8;

enum Reader : uint8 { kOneDatagram = 0, kDatagramSeries, kGeometryArchive, kNumReaders };

class DummySocketObject : public IMulticastUDPSocketObject {};

class DummySocketProvider : public IMulticastUDPSocketProvider {
 public:
  zorbel::status_t CreateMulticastUDPSocketObject(ConstMulticastUDPSocketObjectRef& retObject, IUDPPacketReceiver*,
                                                  const MeterGeometry&, uint8) override {
    retObject.SetRef(new DummySocketObject);
    return zorbel::kOK;
  }
};

/** Reads every byte it is handed (so that AddressSanitizer sees any overrun) and remembers the
 *  size of the last hand-over. */
class CheckingReceiver : public UDPPacketReceiver {
 public:
  CheckingReceiver(const MeterGeometry& g, IMulticastUDPSocketProvider* p) : UDPPacketReceiver(g, p) {}
  uint32 lastHandedSize = 0;
  volatile uint8 sink = 0;

 protected:
  bool IsAddressBlockWanted(const BlockAddressSet&) const override { return false; }
  void HandleMeterPacket(const uint8* data, uint32 numBytes, bool) override {
    uint8 x = 0;
    for (uint32 i = 0; i < numBytes; i++) x ^= data[i];
    sink = x;
    lastHandedSize = numBytes;
    UDPPacketHeaderInfo header;
    if (ParsePacketHeader(data, numBytes, header).IsError()) abort();  // only whole packets are handed over
  }
  void HandleSystemClock(uint64 sysClock) override { sink = uint8(sysClock); }
  void HandleAllStreamsPanicked(bool) override {}
};

DummySocketProvider gProvider;

CheckingReceiver& GetReceiver() {
  static CheckingReceiver* receiver = [] {
    MeterGeometry geometry;
    geometry.SetSystemKey(kSystemKey);
    CheckingReceiver* r = new CheckingReceiver(geometry, &gProvider);
    UDPPacketReceiver::MeterRoleSet allRoles;
    for (uint32 role = 0; role < UDPPacketReceiver::MeterRoleSet::kNumBits; role++) allRoles.SetBit(role);
    for (uint8 stream = 0; stream < kNumJoinedStreams; stream++) (void)r->SetStreamRoles(stream, allRoles);
    return r;
  }();
  return *receiver;
}

/** ParsePacket, and the limit on what a compressed packet may inflate to. */
void ParseAndCheck(CheckingReceiver& r, const uint8* data, uint32 n) {
  r.lastHandedSize = 0;
  if (r.ParsePacket(data, n, false).IsError()) return;
  const uint64 limit = (data[0] == UDPPacketHeaderInfo::kCompressedKind)
                           ? UDPPacketHeaderInfo::kHeaderSize + uint64(n - UDPPacketHeaderInfo::kHeaderSize) *
                                                                     UDPPacketReceiver::kInflateRatio +
                                 UDPPacketReceiver::kInflateSlack
                           : n;
  if (r.lastHandedSize > limit) abort();
}

/** Takes the datagram in as a metering socket would hand it over; false when it is no packet. */
bool TakeIn(CheckingReceiver& r, const uint8* data, uint32 n, uint16 senderPort) {
  ReceivedMeterData record;
  if (UDPPacketReceiver::ParsePacketHeader(data, n, record.header).IsError()) return false;
  record.fromIP = zorbel::IPAddressAndPort(zorbel::IPAddress(1, 0xFE80000000000000ull, 2), senderPort);
  record.payload = zorbel::GetByteBufferFromPool(n, data);
  record.expTime = 0;  // stale at once: the next expiry hands it over again
  r.PacketReceived(record);
  return true;
}

void FuzzOneDatagram(const uint8* data, uint32 n) {
  CheckingReceiver& r = GetReceiver();
  ParseAndCheck(r, data, n);
  r.BeginPacketBatch();
  (void)TakeIn(r, data, n, 1);
  r.EndPacketBatch();
  r.ExpireMeterData();
}

void FuzzDatagramSeries(const uint8* data, uint32 n) {
  CheckingReceiver& r = GetReceiver();
  r.BeginPacketBatch();
  uint32 offset = 0;
  uint16 sender = 0;
  while (n - offset >= 2) {
    const uint16 length = zorbel::ReadLittleEndian16(data + offset);
    offset += 2;
    if (length == 0) {
      r.EndPacketBatch();
      r.BeginPacketBatch();
      continue;
    }
    const uint32 take = (length < n - offset) ? length : n - offset;
    if (TakeIn(r, data + offset, take, uint16(1 + (sender++ % 3)))) ParseAndCheck(r, data + offset, take);
    offset += take;
  }
  r.EndPacketBatch();
  r.ExpireMeterData();
}

void FuzzGeometryArchive(const uint8* data, uint32 n) {
  zorbel::MessageRef archive = zorbel::GetMessageFromPool(data, n);
  if (archive() == nullptr) return;
  MeterGeometry geometry;
  if (geometry.SetFromArchive(*archive()).IsError()) {
    if (geometry != MeterGeometry()) abort();  // a failed restore leaves nothing behind
    return;
  }
  const MeterGeometry copy = geometry;
  if (!(copy == geometry)) abort();
  (void)geometry.ToString();
  zorbel::Message written;
  if (geometry.SaveToArchive(written).IsOK()) {
    MeterGeometry again;
    if (again.SetFromArchive(written).IsOK() && (again != geometry)) abort();  // the form reads back whole
  }
  for (uint32 stream = 0; stream < 256; stream += 51) (void)geometry.GetMulticastStreamLocation(uint8(stream));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The inflate-failure lines go nowhere; log records are formatted and dropped.
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFFFFFFu) return 0;
  const uint8* rest = data + 1;
  const uint32 restSize = uint32(size - 1);
  switch (data[0] % kNumReaders) {
    case kOneDatagram: FuzzOneDatagram(rest, restSize); break;
    case kDatagramSeries: FuzzDatagramSeries(rest, restSize); break;
    default: FuzzGeometryArchive(rest, restSize); break;
  }
  return 0;
}
