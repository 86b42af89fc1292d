// orvacommon::UDPPacketHeaderInfo: the decoded 22-byte header of one meter packet, and the one
// place that knows the header's byte layout (all fields little-endian):
//
//   offset 0  kind         'G' plain meter data follows, 'Z' one zlib stream of meter data follows
//          1  magic        'M'
//          2  systemID     uint32, the meter geometry's system key
//          6  configID     uint8           8  packetRoleID   uint8
//          7  meterStreamID uint8          9  packetSetSize  uint8
//         10  packetSeqNum uint16, counts up per stream key, wrapping
//         12  period       uint16, the sender's packet period (its clock lapses after period × 5 ms)
//         14  sysClock     uint64, the system clock in nanoseconds
//
// Also here: the stream key of a header and the sequence window, which the receiver and the
// metering socket threads both apply per stream key. A plain value; any thread may use it.
#ifndef ORVACOMMON_MCAST_UDPPACKETHEADERINFO_H
#define ORVACOMMON_MCAST_UDPPACKETHEADERINFO_H

#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

struct UDPPacketHeaderInfo {
  static constexpr zorbel::uint32 kHeaderSize = 22;
  /** First byte: meter data follows as is. */
  static constexpr zorbel::uint8 kPlainKind = 'G';
  /** First byte: one zlib stream of meter data follows. */
  static constexpr zorbel::uint8 kCompressedKind = 'Z';
  /** Second byte of every meter packet. */
  static constexpr zorbel::uint8 kMagic = 'M';

  zorbel::uint32 systemID = 0;
  zorbel::uint8 configID = 0;
  zorbel::uint8 meterStreamID = 0;
  zorbel::uint8 packetRoleID = 0;
  zorbel::uint8 packetSetSize = 0;
  zorbel::uint16 packetSeqNum = 0;
  zorbel::uint16 period = 0;
  zorbel::uint64 sysClock = 0;

  /** Whether the bytes can be a meter packet: at least kHeaderSize of them, the kind 'G' or 'Z',
   *  then 'M'. */
  static bool IsMeterPacket(const zorbel::uint8* data, zorbel::uint32 numBytes);

  /** Decodes the header of a packet; "Bad Data" (header untouched) unless IsMeterPacket. */
  zorbel::status_t SetFromPacket(const zorbel::uint8* data, zorbel::uint32 numBytes);

  /** Writes the kHeaderSize header bytes with the given kind byte (senders and tests). */
  void WriteToPacket(zorbel::uint8 kind, zorbel::uint8* out) const;

  /** packetSetSize × 2^24 + packetRoleID × 2^16 + configID × 2^8 + meterStreamID: the packets
   *  of one key share one sequence count. */
  zorbel::uint32 GetStreamKey() const {
    return (zorbel::uint32(packetSetSize) << 24) | (zorbel::uint32(packetRoleID) << 16) |
           (zorbel::uint32(configID) << 8) | zorbel::uint32(meterStreamID);
  }

  /** "UDPPacketHeaderInfo:  systemID=.. configID=.. ... sysClock=..". */
  zorbel::String ToString() const;
};

/** How many sequence numbers behind the reference still count as a late repeat. */
constexpr zorbel::uint16 kMeterSequenceWindow = 25;

/** The sequence window of one stream key. d = (packetSeqNum − reference) modulo 65536:
 *  - d = 0, or d within kMeterSequenceWindow behind: a repeat or a late packet, dropped; the
 *    reference stays;
 *  - d from 1 to 32767: accepted, the reference becomes packetSeqNum;
 *  - further behind: dropped, but the reference becomes packetSeqNum, so that a sender that
 *    restarted its count is followed again from its next packet.
 *  Returns whether the packet is accepted. */
bool AdvanceMeterSequenceWindow(zorbel::uint16& referenceSeqNum, zorbel::uint16 packetSeqNum);

}  // namespace orvacommon

#endif
