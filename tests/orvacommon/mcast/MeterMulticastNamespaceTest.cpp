// Meter packets over real IPv6 multicast: the receiver joins its streams through the geometry's
// receive sockets, and a small sender of the test's own sends plain and compressed packets to the
// streams' groups from the other end of a veth pair.
//
// Joining a group and sending to it must never happen in the machine's own namespace (the
// machine's interface would carry it off the machine), so the test forks a child that moves into a
// fresh namespace, builds the link there and does everything; the parent only reads the child's
// exit code.
#include <gtest/gtest.h>

#include <vector>

#include "MeterTestSupport.h"
#include "net/NetworkInterfaceInfo.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "support/NetworkNamespaceFixture.h"
#include "system/TimeUtilityFunctions.h"
#include "util/IMulticastInterfaceProbe.h"
#include "zorbel/message/LogCapture.h"

using namespace orvacommon;
using metertest::Bytes;
using metertest::Header;
using metertest::Packet;
using testsupport::NetworkNamespaceFixture;
using zorbel::ConstSocketRef;
using zorbel::IPAddress;
using zorbel::IPAddressAndPort;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

constexpr uint32 kSystemKey = 0x5A6B;
constexpr uint8 kPlainStream = 2;
constexpr uint8 kCompressedStream = 7;

enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kNoLinkLocalAddress = 10,
  kSocketsNotMade,
  kSenderSetupFailed,
  kNothingReceived,
  kWrongPlainPacket,
  kWrongCompressedPacket,
  kForeignPacketHandedOver,
  kFailedJoinNotPassedOver,
  kSocketWithoutAJoin,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kNoLinkLocalAddress: return "the veth ends never got their link-local addresses";
    case kSocketsNotMade: return "the receiver did not get a joined socket for both streams";
    case kSenderSetupFailed: return "could not set up the sending socket";
    case kNothingReceived: return "the packets of one stream never reached the receiver";
    case kWrongPlainPacket: return "the plain packet was handed over altered";
    case kWrongCompressedPacket: return "the compressed packet was not handed over inflated";
    case kForeignPacketHandedOver: return "a packet of another system was handed over";
    case kFailedJoinNotPassedOver: return "a failed join was not logged and passed over";
    case kSocketWithoutAJoin: return "a socket was returned although no join succeeded";
    default: return "unexpected exit";
  }
}

/** Holds one stream's socket; the test reads it the way a metering socket thread would. */
class PolledSocketObject : public IMulticastUDPSocketObject {
 public:
  PolledSocketObject(const ConstSocketRef& s, uint8 stream) : socket(s), meterStream(stream) {}
  ConstSocketRef socket;
  uint8 meterStream;
};

class GeometrySocketProvider : public IMulticastUDPSocketProvider {
 public:
  zorbel::status_t CreateMulticastUDPSocketObject(ConstMulticastUDPSocketObjectRef& retObject, IUDPPacketReceiver*,
                                                  const MeterGeometry& geometry, uint8 meterStream) override {
    const ConstSocketRef socket = geometry.CreateUDPMulticastReceiveSocket(meterStream);
    if (socket() == nullptr) return zorbel::kIOError;
    PolledSocketObject* object = new PolledSocketObject(socket, meterStream);
    retObject.SetRef(object);
    objects.push_back(zorbel::ConstRef<PolledSocketObject>(object));
    return zorbel::kOK;
  }
  std::vector<zorbel::ConstRef<PolledSocketObject>> objects;
};

/** Offers the given interface indices (an up Ethernet link each) and lets every test join pass. */
class ListedInterfacesProbe : public IMulticastInterfaceProbe {
 public:
  explicit ListedInterfacesProbe(std::vector<uint32> indices) : mIndices(std::move(indices)) {}
  zorbel::status_t ListInterfaces(zorbel::Queue<zorbel::NetworkInterfaceInfo>& out,
                                  const zorbel::GNIIFlags& flags) override {
    if (!flags.IsBitSet(zorbel::GNII_INCLUDE_NON_LOOPBACK)) return zorbel::kOK;
    for (uint32 index : mIndices)
      (void)out.AddTail(zorbel::NetworkInterfaceInfo("veth", "", IPAddress(index, 0xFE80000000000000ull, index),
                                                     IPAddress(), IPAddress(), true, true, 2,
                                                     zorbel::NETWORK_INTERFACE_TYPE_ETHERNET));
    return zorbel::kOK;
  }
  zorbel::status_t OpenTestSocket() override { return zorbel::kOK; }
  zorbel::status_t JoinGroup(const IPAddress&, zorbel::int32&) override { return zorbel::kOK; }
  zorbel::status_t LeaveGroup(const IPAddress&, zorbel::int32&) override { return zorbel::kOK; }
  void CloseTestSocket() override {}

 private:
  std::vector<uint32> mIndices;
};

/** A join on an interface that does not exist is logged and passed over; without any join that
 *  worked there is no socket. */
int CheckFailedJoins(const MeterGeometry& geometry, uint32 realIndex) {
  constexpr uint32 kMissingIndex = 9999;
  {
    testsupport::LogCapture log;
    ListedInterfacesProbe probe({realIndex, kMissingIndex});
    const ConstSocketRef socket = geometry.CreateUDPMulticastReceiveSocket(kPlainStream, &probe);
    if (socket() == nullptr) return kFailedJoinNotPassedOver;
    bool warned = false, added = false;
    const std::string missing = "to multicast group ff12::302@" + std::to_string(kMissingIndex) + " [";
    const std::string real = "to multicast group ff12::302@" + std::to_string(realIndex) + "\n";
    for (const std::string& line : log.Lines()) {
      if ((line.rfind("Unable to add UDP socket ", 0) == 0) && (line.find(missing) != std::string::npos)) warned = true;
      if ((line.rfind("Added socket ", 0) == 0) && (line.find(real) != std::string::npos)) added = true;
    }
    if (!warned || !added) return kFailedJoinNotPassedOver;
  }
  ListedInterfacesProbe onlyMissing({kMissingIndex});
  if (geometry.CreateUDPMulticastReceiveSocket(kPlainStream, &onlyMissing)() != nullptr) return kSocketWithoutAJoin;
  return kChildOK;
}

MeterGeometry TestGeometry() {
  MeterGeometry g;
  g.SetMulticastTarget(IPAddressAndPort(IPAddress(0x300, 0xFF12000000000000ull), 30000));
  g.SetSystemKey(kSystemKey);
  BlockAddressSet levels, dynamics;
  levels.SetCorners(ControlPointAddress(CPK_Input, 0, CPK_Level), ControlPointAddress(CPK_Input, 7, CPK_Level));
  dynamics.SetCorners(ControlPointAddress(CPK_Input, 0, CPK_Dynamics), ControlPointAddress(CPK_Input, 7, CPK_Dynamics));
  MeterDataLocation plain, compressed;
  plain.group = kPlainStream;
  plain.page = 0;
  compressed.group = kCompressedStream;
  compressed.page = 3;
  (void)g.PutMeterDataLocation(levels, plain);
  (void)g.PutMeterDataLocation(dynamics, compressed);
  return g;
}

/** Reads every waiting datagram of each socket and hands the batch over, as the socket threads
 *  and their dispatch do: a datagram of another stream or system never reaches the receiver. */
void ReceiveBatch(GeometrySocketProvider& provider, metertest::RecordingReceiver& receiver) {
  zorbel::SocketMultiplexer m;
  for (const auto& o : provider.objects) (void)m.RegisterSocketForRead(zorbel::GetSocketDescriptor(o()->socket));
  if (m.WaitForEvents(zorbel::GetRunTimeMicros() + 100000) <= 0) return;
  receiver.BeginPacketBatch();
  for (const auto& o : provider.objects) {
    uint8 buffer[1388];
    IPAddress from;
    uint16 fromPort = 0;
    int32_t n;
    while ((n = zorbel::ReceiveDatagram(o()->socket, buffer, sizeof(buffer), false, &from, &fromPort)) > 0) {
      ReceivedMeterData record;
      if (UDPPacketReceiver::ParsePacketHeader(buffer, uint32(n), record.header).IsError() ||
          (record.header.meterStreamID != o()->meterStream))
        continue;
      record.fromIP = IPAddressAndPort(from, fromPort);
      record.payload = zorbel::GetByteBufferFromPool(uint32(n), buffer);
      record.expTime = zorbel::GetRunTimeMicros() + ReceivedMeterData::kLifetimeMicros;
      receiver.PacketReceived(record);
    }
  }
  receiver.EndPacketBatch();
}

int ChildBody(const NetworkNamespaceFixture& ns) {
  uint32 indexA = 0, indexB = 0;
  if (!NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/all/accept_dad", "0") ||
      !NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/default/accept_dad", "0") ||
      !ns.Ip("link set lo up") ||
      !ns.AddVethPair("zgla", "zglb", &indexA, &indexB) || !ns.Ip({"link set zgla up", "link set zglb up"}))
    return NetworkNamespaceFixture::kLinkSetupFailed;

  // The veth ends only take part in the interface choice once their link-local addresses exist.
  bool ready = false;
  for (const uint64 deadline = zorbel::GetRunTimeMicros() + 3000000; !ready && (zorbel::GetRunTimeMicros() < deadline);
       zorbel::SleepMicros(20000)) {
    zorbel::Queue<zorbel::NetworkInterfaceInfo> infos;
    (void)zorbel::GetNetworkInterfaceInfos(
        infos, zorbel::GNIIFlags(zorbel::GNII_INCLUDE_IPV6, zorbel::GNII_INCLUDE_NON_LOOPBACK, zorbel::GNII_INCLUDE_ENABLED));
    uint32 found = 0;
    for (uint32 i = 0; i < infos.GetNumItems(); i++) {
      const IPAddress& a = infos[i].GetLocalAddress();
      if (((a.GetHighBits() >> 48) == 0xFE80) && ((a.GetInterfaceIndex() == indexA) || (a.GetInterfaceIndex() == indexB)))
        found++;
    }
    ready = (found >= 2);
  }
  if (!ready) return kNoLinkLocalAddress;

  const MeterGeometry geometry = TestGeometry();
  GeometrySocketProvider provider;
  metertest::RecordingReceiver receiver(geometry, &provider);
  receiver.ApplySocketChanges();
  if ((provider.objects.size() != 2) || (receiver.GetNumJoinedStreams() != 2)) return kSocketsNotMade;

  ConstSocketRef sender = zorbel::CreateUDPSocket();
  if ((sender() == nullptr) || zorbel::SetSocketMulticastHopLimit(sender, 1).IsError()) return kSenderSetupFailed;

  Bytes levels(8), dynamics(400);
  for (size_t i = 0; i < levels.size(); i++) levels[i] = uint8(10 + i);
  for (size_t i = 0; i < dynamics.size(); i++) dynamics[i] = uint8(i % 13);
  bool gotPlain = false, gotCompressed = false;
  for (uint16 seq = 1; !(gotPlain && gotCompressed) && (seq < 30); seq++) {
    // The groups of both streams on zgla: the datagrams cross the pair to zglb.
    const struct {
      Bytes datagram;
      uint8 stream;
    } sends[] = {
        {Packet(Header(kSystemKey, kPlainStream, 0, seq, seq), levels), kPlainStream},
        {Packet(Header(kSystemKey, kCompressedStream, 3, seq, seq), dynamics, true), kCompressedStream},
        {Packet(Header(kSystemKey + 1, kPlainStream, 0, seq + 1000, seq), {0xEE}), kPlainStream},
    };
    for (const auto& s : sends) {
      const IPAddressAndPort location = geometry.GetMulticastStreamLocation(s.stream);
      const IPAddress group(location.GetIPAddress().GetLowBits(), location.GetIPAddress().GetHighBits(), indexA);
      (void)zorbel::SendDatagram(sender, s.datagram.data(), uint32(s.datagram.size()), true, group,
                                 location.GetPort());
    }
    ReceiveBatch(provider, receiver);
    for (const auto& p : receiver.packets) {
      UDPPacketHeaderInfo h;
      (void)h.SetFromPacket(p.bytes.data(), uint32(p.bytes.size()));
      if (h.systemID != kSystemKey) return kForeignPacketHandedOver;
      const Bytes data(p.bytes.begin() + 22, p.bytes.end());
      if (h.meterStreamID == kPlainStream) {
        if ((p.bytes[0] != 'G') || (data != levels)) return kWrongPlainPacket;
        gotPlain = true;
      } else {
        if ((p.bytes[0] != 'Z') || (data != dynamics)) return kWrongCompressedPacket;
        gotCompressed = true;
      }
    }
    receiver.packets.clear();
  }
  if (!(gotPlain && gotCompressed)) return kNothingReceived;
  return CheckFailedJoins(geometry, indexB);
}

TEST(MeterMulticastNamespaceTest, PlainAndCompressedPacketsCrossAVethPair) {
  NetworkNamespaceFixture::Run(30, ChildBody, DescribeChildResult);
}

}  // namespace
