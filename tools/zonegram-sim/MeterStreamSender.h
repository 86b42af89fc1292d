// zonegramsim::MeterStreamSender: the simulated system's meter streams.
//
// Every (group, page) pair of the meter geometry's locations is one packet, sent once per period of
// its group to the group's multicast location (MeterGeometry::GetMulticastStreamLocation) on each
// chosen interface, with the link-local scope and that interface's index, as a receiver joins it:
//   - the 22-byte header (UDPPacketHeaderInfo): the geometry's system key, the stream's configID,
//     the group as meterStreamID, the page as packetRoleID, the number of pages of the group as
//     packetSetSize, a sequence number that counts up by one per packet from 1 (wrapping), the
//     period in milliseconds and the simulated clock in nanoseconds;
//   - then, at each location's byte offset, the values the system holds now for the block's
//     addresses in the block's order (served, scripted or written ones; defaults otherwise), one
//     per numValues, encoded by the value category of the block's first address
//     (EncodeMeterValue). Bytes no location covers are 0.
// A compressed stream sends 'Z' packets: the header, then the data as one zlib stream, followed by
// zero bytes where the stream alone would be too short for a receiver to inflate the data
// (n − 22 bytes must allow (n − 22) × 20 + 1000 inflated bytes). No datagram is longer than 1388
// bytes, the most a receiver reads.
//
// A packet whose data differ from the last it sent is logged ("send meter#<group> ..."), so the log
// shows every change without a line per packet. Lives on the simulator's loop thread; the socket
// is only opened inside a private network namespace (the simulator checks before Open).
#ifndef ZONEGRAMSIM_METERSTREAMSENDER_H
#define ZONEGRAMSIM_METERSTREAMSENDER_H

#include "ControlPointService.h"
#include "Scenario.h"
#include "SimLog.h"
#include "mcast/UDPPacketHeaderInfo.h"
#include "util/ByteBuffer.h"
#include "util/Socket.h"

namespace zonegramsim {

class MeterStreamSender {
 public:
  /** The longest datagram a receiver reads whole. */
  static constexpr zorbel::uint32 kMaxDatagramSize = 1388;
  /** The most data bytes a compressed packet may inflate to: what a datagram of kMaxDatagramSize
   *  allows a receiver. */
  static constexpr zorbel::uint32 kMaxInflatedDataSize = (kMaxDatagramSize - 22) * 20 + 1000;

  MeterStreamSender(const ScenarioMeters& meters, const SimulatedClock& clock, const ControlPointService& values,
                    SimLog& log);

  MeterStreamSender(const MeterStreamSender&) = delete;
  MeterStreamSender& operator=(const MeterStreamSender&) = delete;

  /** Whether the meters send anything: the geometry names streams (a valid target with a port) and
   *  has locations. Only then is a private network namespace needed. */
  static bool SendsStreams(const ScenarioMeters& meters);

  /** Whether every packet fits: plain ones into kMaxDatagramSize bytes, the inflated data of
   *  compressed ones into kMaxInflatedDataSize; no location before byte 22. Otherwise kBadData and
   *  a sentence naming the stream. */
  static zorbel::status_t CheckPacketSizes(const ScenarioMeters& meters, zorbel::String& retError);

  /** Plans the packets and opens the sending socket; the streams go out on the interfaces given
   *  (none: the interface-local group, as receivers without an interface join it). */
  zorbel::status_t Open(const zorbel::Queue<zorbel::uint32>& interfaceIndices, zorbel::String& retError);

  /** The first packets are due at now. */
  void Start(zorbel::uint64 now);
  /** When the next packet is due (kNever before Start or without streams). */
  zorbel::uint64 GetNextSendTime() const;
  /** Sends every packet due at now; while quiet or disabled they are passed over (and not counted). */
  void SendDue(zorbel::uint64 now, bool quiet);
  /** Stops (false) or resumes (true) the streams. */
  void SetEnabled(bool enabled) { mEnabled = enabled; }

 private:
  /** The values of one location: its block's addresses, in block order, numValues at most. */
  struct Field {
    zorbel::Queue<orvacommon::ControlPointAddress> addresses;
    zorbel::int32 category = 0;
    zorbel::uint32 byteOffset = 0;
    zorbel::uint32 bytesPerValue = 0;
  };
  /** One packet of one group and page. */
  struct Packet {
    Packet() {}  // not an aggregate: the byte buffer's constructor is explicit
    orvacommon::UDPPacketHeaderInfo header;
    bool compressed = false;
    zorbel::uint64 periodMicros = 0;
    zorbel::uint64 nextDue = zorbel::kNever;
    zorbel::uint32 size = orvacommon::UDPPacketHeaderInfo::kHeaderSize;  // header and data, inflated
    zorbel::Queue<Field> fields;
    zorbel::Queue<zorbel::IPAddressAndPort> destinations;
    zorbel::ByteBuffer lastData;  // the data of the last packet logged
    bool failureReported = false;
  };

  const ScenarioMeterStream* FindStream(zorbel::uint8 group) const;
  zorbel::status_t PlanPackets(const zorbel::Queue<zorbel::uint32>& interfaceIndices);
  void Send(Packet& packet);
  void ReportFailure(Packet& packet, const zorbel::String& why);

  const ScenarioMeters& mMeters;
  const SimulatedClock& mClock;
  const ControlPointService& mValues;
  SimLog& mLog;
  zorbel::Queue<Packet> mPackets;
  zorbel::ConstSocketRef mSocket;
  zorbel::ByteBuffer mPacketBytes;    // the packet being built (inflated form)
  zorbel::ByteBuffer mDatagramBytes;  // a compressed packet as sent
  bool mEnabled;
};

}  // namespace zonegramsim

#endif
