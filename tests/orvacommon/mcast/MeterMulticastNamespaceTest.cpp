// Meter packets over real IPv6 multicast: the receiver joins its streams through the geometry's
// receive sockets, and the simulated system sends its plain and compressed streams to the streams'
// groups from the other end of a veth pair; a second simulated system of another system key sends
// to the same groups.
//
// Joining a group and sending to it must never happen in the machine's own namespace (the
// machine's interface would carry it off the machine), so the test forks a child that moves into a
// fresh namespace, builds the link there and does everything; the parent only reads the child's
// exit code.
#include <gtest/gtest.h>

#include <vector>

#include "MeterTestSupport.h"
#include "net/NetworkInterfaceInfo.h"
#include "support/NetworkNamespaceFixture.h"
#include "util/IMulticastInterfaceProbe.h"
#include "zonegram_sim/SimTestSupport.h"
#include "zorbel/message/LogCapture.h"

using namespace orvacommon;
using metertest::Bytes;
using metertest::GeometrySocketProvider;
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
constexpr uint16 kNumLevels = 8;
constexpr uint16 kNumDynamics = 400;
constexpr uint64 kReceiveWait = 3000000;

enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kSimulatorNotStarted = 10,
  kSocketsNotMade,
  kNothingReceived,
  kWrongPlainPacket,
  kWrongCompressedPacket,
  kForeignPacketHandedOver,
  kFailedJoinNotPassedOver,
  kSocketWithoutAJoin,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kSimulatorNotStarted: return "a simulated system could not start its meter streams";
    case kSocketsNotMade: return "the receiver did not get a joined socket for both streams";
    case kNothingReceived: return "the packets of one stream never reached the receiver";
    case kWrongPlainPacket: return "the plain packet was handed over altered";
    case kWrongCompressedPacket: return "the compressed packet was not handed over inflated";
    case kForeignPacketHandedOver: return "a packet of another system was handed over";
    case kFailedJoinNotPassedOver: return "a failed join was not logged and passed over";
    case kSocketWithoutAJoin: return "a socket was returned although no join succeeded";
    default: return "unexpected exit";
  }
}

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

BlockAddressSet Block(zorbel::uint16 keyword, zorbel::uint16 count) {
  const bool dynamics = (keyword == CPK_Dynamics);
  BlockAddressSet b;
  b.SetCorners(dynamics ? ControlPointAddress(CPK_Input, CPK_Dynamics, CPK_Meter, 0) : ControlPointAddress(CPK_Input, CPK_Meter, 0),
               dynamics ? ControlPointAddress(CPK_Input, CPK_Dynamics, CPK_Meter, count - 1)
                        : ControlPointAddress(CPK_Input, CPK_Meter, count - 1));
  return b;
}

MeterGeometry TestGeometry(uint32 systemKey) {
  MeterGeometry g;
  g.SetMulticastTarget(IPAddressAndPort(IPAddress(0x300, 0xFF12000000000000ull), 30000));
  g.SetSystemKey(systemKey);
  MeterDataLocation plain, compressed;
  plain.group = kPlainStream;
  plain.page = 0;
  compressed.group = kCompressedStream;
  compressed.page = 3;
  plain.byteOffset = compressed.byteOffset = 22;
  plain.bytesPerValue = compressed.bytesPerValue = 1;
  plain.numValues = kNumLevels;
  compressed.numValues = kNumDynamics;
  (void)g.PutMeterDataLocation(Block(CPK_Meter, kNumLevels), plain);
  (void)g.PutMeterDataLocation(Block(CPK_Dynamics, kNumDynamics), compressed);
  return g;
}

/** A simulated system with the test geometry of its key, sending over zgla only; its meters are
 *  level bytes: byte = dB + 90 (plain) and dB + 127 (dynamics). */
zonegramsim::Scenario MeteredSystem(uint32 systemKey, const Bytes& levels, const Bytes& dynamics) {
  zonegramsim::Scenario s;
  s.clockPushMicros = 0;
  s.meters.enabled = true;
  s.meters.geometry = TestGeometry(systemKey);
  s.meters.periodMillis = 20;
  zonegramsim::ScenarioMeterStream compressed;
  compressed.group = kCompressedStream;
  compressed.compressed = true;
  (void)s.meters.streams.AddTail(compressed);
  (void)s.interfaces.AddTail("zgla");
  for (uint16 i = 0; i < levels.size(); i++)
    (void)s.values.AddTail({ControlPointAddress(CPK_Input, CPK_Meter, i), ControlPointValue(float(levels[i]) - 90.0f)});
  for (uint16 i = 0; i < dynamics.size(); i++)
    (void)s.values.AddTail(
        {ControlPointAddress(CPK_Input, CPK_Dynamics, CPK_Meter, i), ControlPointValue(float(dynamics[i]) - 127.0f)});
  return s;
}

int ChildBody(const NetworkNamespaceFixture& ns) {
  uint32 indexA = 0, indexB = 0;
  if (!ns.AddLinkedVethPair("zgla", "zglb", &indexA, &indexB)) return NetworkNamespaceFixture::kLinkSetupFailed;

  Bytes levels(kNumLevels), dynamics(kNumDynamics), foreign(kNumLevels, 0x7E);
  for (size_t i = 0; i < levels.size(); i++) levels[i] = uint8(10 + i);
  for (size_t i = 0; i < dynamics.size(); i++) dynamics[i] = uint8(i % 13);
  simtest::RunningSimulator system(MeteredSystem(kSystemKey, levels, dynamics));
  simtest::RunningSimulator other(MeteredSystem(kSystemKey + 1, foreign, foreign));
  if (system.setupStatus.IsError() || other.setupStatus.IsError()) return kSimulatorNotStarted;

  const MeterGeometry geometry = TestGeometry(kSystemKey);
  GeometrySocketProvider provider;
  metertest::RecordingReceiver receiver(geometry, &provider);
  receiver.ApplySocketChanges();
  if ((provider.objects.size() != 2) || (receiver.GetNumJoinedStreams() != 2)) return kSocketsNotMade;

  bool gotPlain = false, gotCompressed = false;
  for (const uint64 deadline = zorbel::GetRunTimeMicros() + kReceiveWait;
       !(gotPlain && gotCompressed) && (zorbel::GetRunTimeMicros() < deadline);) {
    metertest::ReceiveBatch(provider, receiver);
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
