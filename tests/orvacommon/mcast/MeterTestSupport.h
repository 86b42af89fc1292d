// Helpers of the meter packet tests: packet builders (plain and compressed, through zlib itself),
// a receiver that records what reaches its hooks, a socket provider whose socket objects only
// count how many are alive, and one whose objects hold the geometry's real joined sockets, read by
// the test itself (only inside a network namespace of the test's own).
#ifndef TESTS_ORVACOMMON_MCAST_METERTESTSUPPORT_H
#define TESTS_ORVACOMMON_MCAST_METERTESTSUPPORT_H

#include <zlib.h>

#include <set>
#include <string>
#include <vector>

#include "controlpoints/MeterGeometry.h"
#include "mcast/UDPPacketReceiver.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "system/TimeUtilityFunctions.h"
#include "util/ByteBuffer.h"

namespace metertest {

using Bytes = std::vector<zorbel::uint8>;

inline orvacommon::UDPPacketHeaderInfo Header(zorbel::uint32 systemID, zorbel::uint8 stream, zorbel::uint8 role,
                                              zorbel::uint16 seq, zorbel::uint64 clock = 0, zorbel::uint16 period = 20,
                                              zorbel::uint8 config = 0, zorbel::uint8 setSize = 1) {
  orvacommon::UDPPacketHeaderInfo h;
  h.systemID = systemID;
  h.configID = config;
  h.meterStreamID = stream;
  h.packetRoleID = role;
  h.packetSetSize = setSize;
  h.packetSeqNum = seq;
  h.period = period;
  h.sysClock = clock;
  return h;
}

/** Where a block's values lie in the packets of a stream (group) and role (page). */
inline orvacommon::MeterDataLocation Location(zorbel::uint8 group, zorbel::uint8 page, zorbel::uint16 byteOffset,
                                              zorbel::uint16 numValues, zorbel::uint16 bytesPerValue) {
  orvacommon::MeterDataLocation l;
  l.group = group;
  l.page = page;
  l.byteOffset = byteOffset;
  l.numValues = numValues;
  l.bytesPerValue = bytesPerValue;
  return l;
}

/** zlib's own compression of data (as the system's sender makes it). */
inline Bytes Compress(const Bytes& data) {
  uLongf size = compressBound(uLong(data.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, data.data(), uLong(data.size())), Z_OK);
  out.resize(size);
  return out;
}

/** The datagram: the header with kind 'G' and data as is, or kind 'Z' and data compressed (then
 *  padding bytes appended after the zlib stream). */
inline Bytes Packet(const orvacommon::UDPPacketHeaderInfo& h, const Bytes& data, bool compressed = false,
                    size_t padding = 0) {
  Bytes p(orvacommon::UDPPacketHeaderInfo::kHeaderSize);
  h.WriteToPacket(compressed ? orvacommon::UDPPacketHeaderInfo::kCompressedKind
                             : orvacommon::UDPPacketHeaderInfo::kPlainKind,
                  p.data());
  const Bytes body = compressed ? Compress(data) : data;
  p.insert(p.end(), body.begin(), body.end());
  p.insert(p.end(), padding, 0xA5);
  return p;
}

/** The record a socket object hands over for the datagram. */
inline orvacommon::ReceivedMeterData Received(const Bytes& datagram, const zorbel::IPAddressAndPort& from,
                                              zorbel::uint64 expTime = 0) {
  orvacommon::ReceivedMeterData r;
  r.fromIP = from;
  EXPECT_EQ(r.header.SetFromPacket(datagram.data(), zorbel::uint32(datagram.size())), zorbel::kOK);
  r.payload = zorbel::GetByteBufferFromPool(zorbel::uint32(datagram.size()), datagram.data());
  r.expTime = expTime;
  return r;
}

/** A socket object that only counts how many of its kind are alive. */
class CountedSocketObject : public orvacommon::IMulticastUDPSocketObject {
 public:
  CountedSocketObject() { ++Alive(); }
  ~CountedSocketObject() override { --Alive(); }
  static int& Alive() {
    static int alive = 0;
    return alive;
  }
};

/** Makes counted socket objects, except for the streams told to fail. */
class FakeSocketProvider : public orvacommon::IMulticastUDPSocketProvider {
 public:
  zorbel::status_t CreateMulticastUDPSocketObject(orvacommon::ConstMulticastUDPSocketObjectRef& retObject,
                                                  orvacommon::IUDPPacketReceiver* receiver,
                                                  const orvacommon::MeterGeometry& geometry,
                                                  zorbel::uint8 meterStream) override {
    requests.push_back(meterStream);
    lastReceiver = receiver;
    lastSystemKey = geometry.GetSystemKey();
    if (failingStreams.count(meterStream)) return zorbel::kIOError;
    retObject.SetRef(new CountedSocketObject);
    return zorbel::kOK;
  }
  std::vector<zorbel::uint8> requests;
  std::set<zorbel::uint8> failingStreams;
  orvacommon::IUDPPacketReceiver* lastReceiver = nullptr;
  zorbel::uint32 lastSystemKey = 0;
};

/** Records every hook call; wants the blocks listed in wantedBlocks (all when wantAll). */
class RecordingReceiver : public orvacommon::UDPPacketReceiver {
 public:
  struct HandedPacket {
    Bytes bytes;
    bool expired;
  };

  RecordingReceiver(const orvacommon::MeterGeometry& g, orvacommon::IMulticastUDPSocketProvider* p)
      : UDPPacketReceiver(g, p) {}

  bool wantAll = true;
  std::vector<orvacommon::BlockAddressSet> wantedBlocks;
  /** When set, packets are only counted and the clock only kept (no allocation in the hooks). */
  bool countOnly = false;
  zorbel::uint64 countedPackets = 0;
  zorbel::uint64 countedBytes = 0;
  zorbel::uint64 lastClock = 0;
  std::vector<HandedPacket> packets;
  std::vector<zorbel::uint64> clocks;
  std::vector<bool> panics;

  using UDPPacketReceiver::BeginSocketChangeGroup;
  using UDPPacketReceiver::EndSocketChangeGroup;
  using UDPPacketReceiver::SetUpstreamConnected;
  using UDPPacketReceiver::SocketSetChanged;

  /** The packets handed over since the last call, each as its sequence number (plain packets). */
  std::vector<zorbel::uint16> TakeSequenceNumbers() {
    std::vector<zorbel::uint16> seqs;
    for (const HandedPacket& p : packets) {
      orvacommon::UDPPacketHeaderInfo h;
      EXPECT_EQ(h.SetFromPacket(p.bytes.data(), zorbel::uint32(p.bytes.size())), zorbel::kOK);
      seqs.push_back(h.packetSeqNum);
    }
    packets.clear();
    return seqs;
  }

 protected:
  bool IsAddressBlockWanted(const orvacommon::BlockAddressSet& block) const override {
    if (wantAll) return true;
    for (const auto& b : wantedBlocks)
      if (b == block) return true;
    return false;
  }
  void HandleMeterPacket(const zorbel::uint8* data, zorbel::uint32 numBytes, bool expired) override {
    if (countOnly) {
      ++countedPackets;
      countedBytes += numBytes;
      return;
    }
    packets.push_back({Bytes(data, data + numBytes), expired});
  }
  void HandleSystemClock(zorbel::uint64 sysClock) override {
    if (countOnly) {
      lastClock = sysClock;
      return;
    }
    clocks.push_back(sysClock);
  }
  void HandleAllStreamsPanicked(bool allPanicked) override { panics.push_back(allPanicked); }
};

/** Holds one stream's joined socket; ReceiveBatch reads it the way a metering socket thread would. */
class PolledSocketObject : public orvacommon::IMulticastUDPSocketObject {
 public:
  PolledSocketObject(const zorbel::ConstSocketRef& s, zorbel::uint8 stream) : socket(s), meterStream(stream) {}
  zorbel::ConstSocketRef socket;
  zorbel::uint8 meterStream;
};

/** Makes the geometry's own receive sockets (MeterGeometry::CreateUDPMulticastReceiveSocket). */
class GeometrySocketProvider : public orvacommon::IMulticastUDPSocketProvider {
 public:
  zorbel::status_t CreateMulticastUDPSocketObject(orvacommon::ConstMulticastUDPSocketObjectRef& retObject,
                                                  orvacommon::IUDPPacketReceiver*,
                                                  const orvacommon::MeterGeometry& geometry,
                                                  zorbel::uint8 meterStream) override {
    const zorbel::ConstSocketRef socket = geometry.CreateUDPMulticastReceiveSocket(meterStream);
    if (socket() == nullptr) return zorbel::kIOError;
    PolledSocketObject* object = new PolledSocketObject(socket, meterStream);
    retObject.SetRef(object);
    objects.push_back(zorbel::ConstRef<PolledSocketObject>(object));
    return zorbel::kOK;
  }
  std::vector<zorbel::ConstRef<PolledSocketObject>> objects;
};

/** Waits up to waitMicros for datagrams on the provider's sockets, then hands every waiting one
 *  over as one batch, as the socket threads and their dispatch do: a datagram that is no meter
 *  packet or of another stream never reaches the receiver. The number of datagrams read. */
inline int ReceiveBatch(GeometrySocketProvider& provider, orvacommon::IUDPPacketReceiver& receiver,
                        zorbel::uint64 waitMicros = 100000) {
  zorbel::SocketMultiplexer m;
  for (const auto& o : provider.objects) (void)m.RegisterSocketForRead(zorbel::GetSocketDescriptor(o()->socket));
  if (m.WaitForEvents(zorbel::GetRunTimeMicros() + waitMicros) <= 0) return 0;
  int read = 0;
  receiver.BeginPacketBatch();
  for (const auto& o : provider.objects) {
    zorbel::uint8 buffer[1388];
    zorbel::IPAddress from;
    zorbel::uint16 fromPort = 0;
    zorbel::int32 n;
    while ((n = zorbel::ReceiveDatagram(o()->socket, buffer, sizeof(buffer), false, &from, &fromPort)) > 0) {
      read++;
      orvacommon::ReceivedMeterData record;
      if (orvacommon::UDPPacketReceiver::ParsePacketHeader(buffer, zorbel::uint32(n), record.header).IsError() ||
          (record.header.meterStreamID != o()->meterStream))
        continue;
      record.fromIP = zorbel::IPAddressAndPort(from, fromPort);
      record.payload = zorbel::GetByteBufferFromPool(zorbel::uint32(n), buffer);
      record.expTime = zorbel::GetRunTimeMicros() + orvacommon::ReceivedMeterData::kLifetimeMicros;
      receiver.PacketReceived(record);
    }
  }
  receiver.EndPacketBatch();
  return read;
}

}  // namespace metertest

#endif
