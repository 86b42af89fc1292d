// orvacommon::CoreConnectionMeteringSocketObject: the joined multicast socket of one meter stream
// with the metering-notification thread that reads it.
//
// The thread takes in every datagram and keeps only what the receiver can use: packets of this
// system and stream (header checked), not repeated or late (a window of 25 sequence numbers per
// stream key), and of each stream key only the newest since the owner last took them. The owner
// thread then gets one batch of those packets through the callback mechanism. The thread also
// reports a stream key whose newest packet is a second old (ExpireMeterData), and the stream going
// silent for three seconds or coming back (SetStreamIsPanicked; silence only while case toggle
// 17405 is on).
//
// Event bits: 1 packets wait, 2 newest packets expired, 4 the stream went silent, 8 the stream is
// alive (also at the start); 4 and 8 each clear the other when requested.
//
// Made by the connection implementation (its IMulticastUDPSocketProvider) and held by the packet
// receiver; releasing the last reference stops and joins the thread on the releasing thread,
// which must be the owner thread. The receiver is called on the owner thread only, never under the
// hand-over lock.
#ifndef ORVACOMMON_GLUE_CORECONNECTIONMETERINGSOCKETOBJECT_H
#define ORVACOMMON_GLUE_CORECONNECTIONMETERINGSOCKETOBJECT_H

#include "mcast/IMulticastUDPSocketObject.h"
#include "mcast/ReceivedMeterData.h"
#include "system/Mutex.h"
#include "system/Thread.h"
#include "util/Hashtable.h"
#include "util/Socket.h"

namespace orvacommon {

class IUDPPacketReceiver;

class CoreConnectionMeteringSocketObject : public IMulticastUDPSocketObject, private zorbel::Thread {
 public:
  enum : zorbel::uint32 {
    kEventPacketsWaiting = 1,
    kEventPacketsExpired = 2,
    kEventStreamSilent = 4,
    kEventStreamAlive = 8,
  };
  /** The largest datagram read; longer ones are cut. */
  static constexpr zorbel::uint32 kMaxDatagramBytes = 1388;
  /** No datagram for this long: the stream is silent. */
  static constexpr zorbel::uint64 kSilenceMicros = 3000000;
  /** A sequence number this far behind the stored one, or the stored one itself, is dropped. */
  static constexpr zorbel::uint16 kSequenceWindow = 25;

  /** Newest packet per stream key. */
  typedef zorbel::Hashtable<zorbel::uint32, ReceivedMeterData> PacketTable;

  /** Registers socket with the thread and starts it; on failure the object receives nothing (an
   *  error line says so). receiver is not owned. */
  CoreConnectionMeteringSocketObject(zorbel::ICallbackMechanism* mechanism, const zorbel::ConstSocketRef& socket,
                                     zorbel::uint32 systemKey, zorbel::uint8 meterStream,
                                     IUDPPacketReceiver* receiver);
  /** Stops and joins the thread. */
  ~CoreConnectionMeteringSocketObject() override;

  /** packetSetSize × 2^24 + packetRoleID × 2^16 + configID × 2^8 + meterStreamID. */
  static zorbel::uint32 GetStreamKey(const UDPPacketHeaderInfo& header);
  /** Whether a packet numbered sequence is taken after one numbered stored: false for the same
   *  number and for up to kSequenceWindow behind (modulo 65536); also false from further behind,
   *  but then stored is replaced (see the sequence window in the .cpp). */
  static bool IsSequenceAccepted(zorbel::uint16 stored, zorbel::uint16 sequence, bool& replaceStored);
  /** The cadence of the process: 0 (every datagram), or N: one datagram in N passes. */
  static zorbel::uint32 GetReceiveCadence();

  bool IsRunning() const { return IsInternalThreadRunning(); }

  /** Owner thread: hands over what the bits announce (1, then 2, then 4, then 8). */
  void DispatchCallbacks(zorbel::uint32 eventBits) override;

 protected:
  void InternalThreadEntry() override;

 private:
  /** One datagram: checks it and, when accepted, enters it into fresh and newest. */
  void HandleDatagram(const zorbel::ByteBufferRef& buffer, const zorbel::IPAddressAndPort& source, zorbel::uint64 now,
                      zorbel::uint64& lastDatagramTime, PacketTable& newest, PacketTable& fresh);

  const zorbel::ConstSocketRef mSocket;
  const zorbel::uint32 mSystemKey;
  const zorbel::uint8 mMeterStream;
  IUDPPacketReceiver* const mReceiver;
  zorbel::uint32 mCadenceCounter;  // metering thread only
  zorbel::Mutex mHandOverLock;     // guards mSharedPackets
  PacketTable mSharedPackets;
  PacketTable mDispatchPackets;  // owner thread only
};

}  // namespace orvacommon

#endif
