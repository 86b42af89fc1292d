// orvacommon::UDPPacketReceiver: turns the meter packets of one Zonegram system (one meter
// geometry) into calls of a few hooks. It decides which meter streams to join and holds one
// metering socket object per joined stream; it drops packets of other systems, of unwanted roles
// and stale sequence numbers, keeps the newest packet of each stream key, hands the collected
// packets to HandleMeterPacket at the end of each batch (inflated when compressed; thinned when a
// cadence is set), hands stale data over once more marked as expired, follows the senders' clocks
// and feeds the newest system clock to HandleSystemClock, and tells HandleAllStreamsPanicked when
// every joined stream has gone silent or one came back.
//
// Abstract: the UDP multicast update gateway is built on it, one per meter geometry. The metering
// socket threads only call the class operation ParsePacketHeader; everything else lives on the
// message thread and takes no locks.
//
//   class MyReceiver : public UDPPacketReceiver {            // the hooks decide what is wanted
//     bool IsAddressBlockWanted(const BlockAddressSet& b) const override { ... }
//     void HandleMeterPacket(const uint8* data, uint32 n, bool expired) override { ... }
//     void HandleAllStreamsPanicked(bool allPanicked) override { ... }
//   };
//   MyReceiver r(geometry, provider);
//   r.ApplySocketChanges();                                   // joins the wanted streams
#ifndef ORVACOMMON_MCAST_UDPPACKETRECEIVER_H
#define ORVACOMMON_MCAST_UDPPACKETRECEIVER_H

#include "controlpoints/MeterGeometry.h"
#include "mcast/IMulticastUDPSocketObject.h"
#include "mcast/IMulticastUDPSocketProvider.h"
#include "mcast/IUDPPacketReceiver.h"
#include "mcast/MeterPacketInflater.h"
#include "support/BitChord.h"
#include "support/Void.h"
#include "util/ByteBuffer.h"
#include "util/Hashtable.h"
#include "util/NestCount.h"

namespace orvacommon {

class UDPPacketReceiver : public IUDPPacketReceiver {
 public:
  /** The packet roles wanted of one stream, one bit per packetRoleID. */
  typedef zorbel::BitChord<256> MeterRoleSet;

  /** The stream (role 0) kept joined while receiving is enabled, whatever the geometry holds. */
  static constexpr zorbel::uint8 kReceiveAllStream = 255;
  /** A compressed packet of n bytes inflates into a buffer of (n − 22) × kInflateRatio + 22 +
   *  kInflateSlack bytes, so its meter data may be at most (n − 22) × 20 + 1000 bytes long. */
  static constexpr zorbel::uint32 kInflateRatio = 20;
  static constexpr zorbel::uint32 kInflateSlack = 1000;
  /** A sender's clock lapses period × this many microseconds after its last packet. */
  static constexpr zorbel::uint64 kClockLapseMicrosPerPeriod = 5000;

  /** Copies the geometry and keeps the provider (not owned; it must outlive the receiver). Joins
   *  nothing yet: the socket set starts dirty, so the first ApplySocketChanges does. The first
   *  receiver of the process reads the settings "debug_meters" and
   *  "disable_receive_meter_packets_cadence". */
  UDPPacketReceiver(const MeterGeometry& geometry, IMulticastUDPSocketProvider* socketProvider);
  /** Drops the socket objects (which stop their threads); calls no hook. */
  ~UDPPacketReceiver() override;

  UDPPacketReceiver(const UDPPacketReceiver&) = delete;
  UDPPacketReceiver& operator=(const UDPPacketReceiver&) = delete;

  /** Decodes the header of a datagram; "Bad Data" (header untouched) for fewer than 22 bytes, a
   *  first byte other than 'G' or 'Z', or a second byte other than 'M'. Any thread. */
  static zorbel::status_t ParsePacketHeader(const zorbel::uint8* data, zorbel::uint32 numBytes,
                                            UDPPacketHeaderInfo& header);

  /** Checks one whole packet, inflates it when it is compressed and calls HandleMeterPacket with
   *  the (inflated) packet, header included; the bytes handed over stay valid until the next
   *  ParsePacket of this receiver. "Bad Data" for a packet that is no meter packet or does not
   *  inflate within its limit (the inflate failure is printed on standard output); the buffer's
   *  failure status ("Out of Memory") when it cannot grow. */
  zorbel::status_t ParsePacket(const zorbel::uint8* data, zorbel::uint32 numBytes, bool expired);

  /** Keeps stream 255 joined (and so the clock samples coming) while enabled; a change marks the
   *  socket set dirty and applies it unless a socket change group is open. */
  void SetReceivingEnabled(bool enabled);

  /** When the socket set is dirty: recomputes the wanted streams and roles from the hooks and
   *  opens, updates or closes the stream sockets to match. */
  void ApplySocketChanges();

  /** Opens (through the provider), updates or, for an empty set, closes the socket of one stream.
   *  "I/O Error" when no socket object could be had, "Out of Memory" when a table cannot grow. */
  zorbel::status_t SetStreamRoles(zorbel::uint8 meterStreamID, const MeterRoleSet& roles);

  // ---- The socket objects' calls (IUDPPacketReceiver), on the message thread --------------------
  void BeginPacketBatch() override {}
  /** Takes one packet in: while upstream-connected, a packet of this system and of a wanted role
   *  refreshes its sender's clock and, when the sequence window accepts it, becomes its stream
   *  key's newest packet. */
  void PacketReceived(const ReceivedMeterData& packet) override;
  /** Hands the newest system clock and the batch's newest packet per stream key over. */
  void EndPacketBatch() override;
  /** Hands every stream key's last packet whose time ran out over once more, marked expired, and
   *  forgets it (so that the key's next packet is accepted whatever its sequence number). */
  void ExpireMeterData() override;
  void SetStreamIsPanicked(zorbel::uint8 meterStreamID, bool isPanicked) override;

  // ---- State ---------------------------------------------------------------------------------
  const MeterGeometry& GetGeometry() const { return mGeometry; }
  bool IsUpstreamConnected() const { return mUpstreamConnected; }
  bool IsReceivingEnabled() const { return mReceivingEnabled; }
  /** The roles wanted of a joined stream, or null when the stream is not joined. */
  const MeterRoleSet* GetStreamRoles(zorbel::uint8 meterStreamID) const { return mStreamRoles.FindValue(meterStreamID); }
  zorbel::uint32 GetNumJoinedStreams() const { return mStreamSockets.GetCount(); }

  // Process-wide settings, shared by every receiver. ResetSettingsForTesting makes the next
  // receiver made read the first two again.
  /** Whether "debug_meters" was present when the first receiver was made. */
  static bool IsDebugMetersEnabled();
  /** The cadence N (0: none) of "disable_receive_meter_packets_cadence", read when the first
   *  receiver was made: the clock goes out in every N-th batch, and each stream key's packets in
   *  every N-th batch that holds one. */
  static zorbel::uint32 GetReceiveCadence();
  /** Whether "simulate_flaky_udp_clock" was present at library load. */
  static bool IsFlakyUDPClockSimulated();

 protected:
  // ---- Hooks of the class built on it --------------------------------------------------------
  /** Whether the values of a block of the geometry are wanted (its stream and role then are). */
  virtual bool IsAddressBlockWanted(const BlockAddressSet& block) const = 0;
  /** Whether anything is to be received at all. */
  virtual bool IsReceptionWanted() const { return true; }
  /** One whole packet (inflated), header included; expired marks stale data handed over again. */
  virtual void HandleMeterPacket(const zorbel::uint8* data, zorbel::uint32 numBytes, bool expired) = 0;
  /** The system clock (nanoseconds) of the best sender: the shortest period, then the newest clock. */
  virtual void HandleSystemClock(zorbel::uint64 sysClock) { (void)sysClock; }
  /** Called when "every joined stream is silent" changes. */
  virtual void HandleAllStreamsPanicked(bool allPanicked) = 0;

  // ---- For the class built on it ---------------------------------------------------------------
  /** Sets the upstream-connected flag (while clear no stream is joined and packets are dropped); a
   *  change marks the socket set dirty and applies it unless a socket change group is open. */
  void SetUpstreamConnected(bool connected);
  /** Marks the socket set dirty and applies it now, unless a socket change group is open. */
  void SocketSetChanged();
  /** Opens one level of a socket change group: socket-set changes wait for its outermost end. */
  void BeginSocketChangeGroup() { mSocketChangeNestCount.Increment(); }
  /** Ends one level; the outermost end applies the waiting changes. Ending more levels than were
   *  begun is an assertion failure. */
  void EndSocketChangeGroup();
  bool IsInSocketChangeGroup() const { return mSocketChangeNestCount.IsInBatch(); }

 private:
  /** What the receiver keeps per sender. */
  struct MeterClockSource {
    zorbel::uint64 sysClock = 0;     // of its latest packet of this system and a wanted role
    zorbel::uint64 receiveTime = 0;  // run-time microseconds when that packet was taken in
    zorbel::uint16 period = 0;       // from that packet
  };

  /** The source that comes first in source order (period ascending, then sysClock descending). */
  const MeterClockSource* GetFirstClockSource() const;
  void RemoveLapsedClockSources(zorbel::uint64 now);
  void HandOverPendingPackets();

  MeterGeometry mGeometry;
  bool mUpstreamConnected;
  bool mReceivingEnabled;
  zorbel::Hashtable<zorbel::uint8, ConstMulticastUDPSocketObjectRef> mStreamSockets;
  zorbel::Hashtable<zorbel::uint8, zorbel::Void> mPanickedStreams;
  zorbel::Hashtable<zorbel::uint8, MeterRoleSet> mStreamRoles;
  /** Stream key -> newest accepted packet since the last EndPacketBatch. */
  zorbel::Hashtable<zorbel::uint32, ReceivedMeterData> mPendingData;
  /** Stream key -> newest accepted packet; its sequence number is the key's reference. */
  zorbel::Hashtable<zorbel::uint32, ReceivedMeterData> mLastData;
  zorbel::Hashtable<zorbel::IPAddressAndPort, MeterClockSource> mClockSources;
  IMulticastUDPSocketProvider* mSocketProvider;
  zorbel::NestCount mSocketChangeNestCount;
  bool mSocketSetDirty;
  /** Stream key -> batches left until its next hand-over, while a cadence is set. */
  zorbel::Hashtable<zorbel::uint32, zorbel::uint32> mCadenceCountdowns;
  /** The inflated form of the last compressed packet; grows to the largest packet seen and stays. */
  zorbel::ByteBuffer mInflateBuffer;
  MeterPacketInflater mInflater;
  bool mAllStreamsPanicked;
  /** Batches since the last clock hand-over, while a cadence is set. */
  zorbel::uint32 mCadenceCounter;
};

}  // namespace orvacommon

#endif
