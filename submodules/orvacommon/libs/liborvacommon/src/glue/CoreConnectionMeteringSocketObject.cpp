/*
 * Reads the meter datagrams of one stream on a thread of its own and brings the accepted ones to
 * the receiver on the owner thread. HandleDatagram puts an accepted packet into two tables local
 * to the thread: newest, which serves the sequence and expiry checks, and fresh, which holds what
 * is not yet handed over. The loop moves fresh into mSharedPackets under the lock and asks for a
 * callback if that table was empty. DispatchCallbacks swaps it with the empty mDispatchPackets and
 * delivers from there without the lock.
 */
#include "glue/CoreConnectionMeteringSocketObject.h"

#include <cstdio>
#include <cstdlib>

#include "mcast/IUDPPacketReceiver.h"
#include "mcast/UDPPacketReceiver.h"
#include "settings/CoreSettings.h"
#include "syslog/SysLog.h"
#include "system/TimeUtilityFunctions.h"
#include "util/ByteBuffer.h"
#include "util/HashtableIterator.h"
#include "system/ThreadName.h"

namespace orvacommon {

using zorbel::ByteBufferRef;
using zorbel::ConstSocketRef;
using zorbel::IPAddressAndPort;
using zorbel::kNever;
using zorbel::MutexGuard;
using zorbel::status_t;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

constexpr char kThreadName[] = "zgl metering";
constexpr char kCouldNotStart[] = "CoreConnectionMeteringSocketObject:  Couldn't start metering-notification thread! [%s]\n";
constexpr char kNoSocket[] = "CoreConnectionMeteringSocketObject:  No socket!\n";
constexpr char kCadenceLine[] =
    "Core Warning: Deliberately not receiving %i of every %i UDP metering packets due to "
    "core_disable_receive_meter_packets_cadence setting.\n";
constexpr char kCadenceZeroLine[] =
    "Core Warning: core_disable_receive_meter_packets_cadence was set to 0, it will have no effect.\n";

// Without the setting the result is 0 and nothing is printed. Text that atol reads as zero or less
// also gives 0, but prints the line saying so; "4" gives 4 and reports 3 of every 4 packets as
// skipped.
uint32 ReadCadence() {
  zorbel::String text;
  if (!GetReceiveMeterPacketsCadenceSetting(text)) return 0;
  const long n = atol(text.GetChars());
  const uint32 cadence = (n > 0) ? uint32(n) : 0;
  if (cadence > 0)
    printf(kCadenceLine, int(cadence - 1), int(cadence));
  else
    printf(kCadenceZeroLine);
  return cadence;
}

}  // namespace

uint32 CoreConnectionMeteringSocketObject::GetReceiveCadence() {
  // Read on the owner thread while the first object is made, before any metering thread runs.
  static bool sRead = false;
  static uint32 sCadence = 0;
  // The flag is separate from the value because 0 is a valid result, which must not cause another
  // read and another printed line.
  if (!sRead) {
    sRead = true;
    sCadence = ReadCadence();
  }
  return sCadence;
}

CoreConnectionMeteringSocketObject::CoreConnectionMeteringSocketObject(zorbel::ICallbackMechanism* mechanism,
                                                                       const ConstSocketRef& socket, uint32 systemKey,
                                                                       uint8 meterStream, IUDPPacketReceiver* receiver)
    : zorbel::Thread(mechanism, true),
      mSocket(socket),
      mSystemKey(systemKey),
      mMeterStream(meterStream),
      mReceiver(receiver),
      mCadenceCounter(0) {
  (void)GetReceiveCadence();
  // Registration comes before the start because InternalThreadEntry first looks for the socket in
  // the thread's table and ends when it is missing.
  status_t started = RegisterInternalThreadSocket(mSocket, SOCKET_SET_READ);
  if (started.IsOK()) started = StartInternalThread();
  if (started.IsError()) ZLOG(zorbel::ZORBEL_LOG_ERROR, kCouldNotStart, started.GetText());
}

CoreConnectionMeteringSocketObject::~CoreConnectionMeteringSocketObject() {
  // The join comes first: the thread uses the tables and the lock, and these members are destroyed
  // before the Thread base.
  ShutdownInternalThread(true);
  MutexGuard guard(mHandOverLock);
  mSharedPackets.Clear(true);
  mDispatchPackets.Clear(true);
}

uint32 CoreConnectionMeteringSocketObject::GetStreamKey(const UDPPacketHeaderInfo& header) {
  return (uint32(header.packetSetSize) << 24) | (uint32(header.packetRoleID) << 16) | (uint32(header.configID) << 8) |
         uint32(header.meterStreamID);
}

bool CoreConnectionMeteringSocketObject::IsSequenceAccepted(uint16 stored, uint16 sequence, bool& replaceStored) {
  // The unsigned difference keeps the order across the wrap: stored 65530 and sequence 4 give 10,
  // accepted; stored 10 and sequence 5 give 65531, five behind, dropped. Stored 1000 and sequence
  // 0 give 64536, dropped as a restart, after which 1 is accepted.
  const uint16 d = uint16(sequence - stored);  // modulo 65536
  // The same number, or at most 25 behind: a repeat or a late packet; the stored number stays.
  if ((d == 0) || (d >= uint16(65536 - kSequenceWindow))) {
    replaceStored = false;
    return false;
  }
  // Further behind is taken as a restart of the sender's count: that packet is dropped, but the
  // count continues from it, so the next one is accepted.
  replaceStored = true;
  return d < 32768;
}

void CoreConnectionMeteringSocketObject::HandleDatagram(const ByteBufferRef& buffer, const IPAddressAndPort& source,
                                                        uint64 now, uint64& lastDatagramTime, PacketTable& newest,
                                                        PacketTable& fresh) {
  const uint32 cadence = GetReceiveCadence();
  if (cadence > 0) {
    // With a cadence of 4, three datagrams are dropped and the fourth passes. They are counted
    // before the header is parsed, so those of other systems or streams count too.
    if (++mCadenceCounter < cadence) return;
    mCadenceCounter = 0;
  }

  ReceivedMeterData record;
  if (UDPPacketReceiver::ParsePacketHeader(buffer()->GetBuffer(), buffer()->GetNumBytes(), record.header).IsError() ||
      (record.header.systemID != mSystemKey) || (record.header.meterStreamID != mMeterStream))
    return;

  // Set before the sequence check, so a repeated or late packet still shows that the stream is
  // alive, though it does not renew the stored packet's expiry time.
  lastDatagramTime = now;
  record.fromIP = source;
  record.payload = buffer;
  record.expTime = now + ReceivedMeterData::kLifetimeMicros;
  const uint32 key = GetStreamKey(record.header);

  // A key without an entry takes any sequence number, so a key whose packet has expired starts
  // afresh.
  if (ReceivedMeterData* stored = newest.FindValue(key)) {
    bool replaceStored = false;
    const bool accepted = IsSequenceAccepted(stored->header.packetSeqNum, record.header.packetSeqNum, replaceStored);
    if (replaceStored) stored->header.packetSeqNum = record.header.packetSeqNum;
    if (!accepted) return;
  }
  (void)fresh.Put(key, record);
  (void)newest.Put(key, record);
}

void CoreConnectionMeteringSocketObject::InternalThreadEntry() {
  zorbel::SetCurrentThreadName(kThreadName);  // for debuggers, profilers and process listings
  if (!GetInternalSocketTable(SOCKET_SET_READ).ContainsKey(mSocket)) {
    ZLOG(zorbel::ZORBEL_LOG_CRITICAL_ERROR, kNoSocket);
    return;
  }

  RequestCallback(kEventStreamAlive, kEventStreamSilent);
  const bool reportSilence = IsMeterStreamSilenceCaseEnabled();
  uint64 lastDatagramTime = zorbel::GetRunTimeMicros();
  bool silent = false;
  PacketTable newest;
  PacketTable fresh;

  while (true) {
    uint64 wakeupTime = silent ? kNever : lastDatagramTime + kSilenceMicros;
    for (PacketTable::IteratorType it(newest, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
         it.IterateToNextEntry())
      if (it.GetValue().expTime < wakeupTime) wakeupTime = it.GetValue().expTime;

    zorbel::MessageRef fromOwner;
    if ((WaitForNextMessageFromOwner(fromOwner, wakeupTime) >= 0) && (fromOwner() == nullptr)) break;

    const uint64 now = zorbel::GetRunTimeMicros();
    // Anything that woke the thread early counts as the stream being alive; so does a sleep far
    // beyond the wake-up time (the process was held up), which must not read as silence.
    if ((wakeupTime != kNever) && ((now < wakeupTime) || (now - wakeupTime > kSilenceMicros))) lastDatagramTime = now;

    const bool* ready = GetInternalSocketTable(SOCKET_SET_READ).FindValue(mSocket);
    if (ready && *ready) {
      while (true) {
        // Each datagram gets its own buffer, because an accepted record keeps a reference to it as
        // its payload.
        ByteBufferRef buffer = zorbel::GetByteBufferFromPool(kMaxDatagramBytes);
        if (buffer() == nullptr) break;
        zorbel::IPAddress senderAddress;
        uint16 senderPort = 0;
        const zorbel::int32 got =
            zorbel::ReceiveDatagram(mSocket, buffer()->GetBuffer(), kMaxDatagramBytes, false, &senderAddress, &senderPort);
        if (got <= 0) break;
        (void)buffer()->Resize(uint32(got), true);
        HandleDatagram(buffer, IPAddressAndPort(senderAddress, senderPort), now, lastDatagramTime, newest, fresh);
      }
    }

    bool announce = false;
    if (!fresh.IsEmpty()) {
      MutexGuard guard(mHandOverLock);
      // While the table still holds packets, the callback for them has already been decided on, so
      // only the change from empty to filled needs a new one. A newer packet of the same key
      // simply replaces the waiting one.
      announce = mSharedPackets.IsEmpty();
      for (PacketTable::IteratorType it(fresh, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
           it.IterateToNextEntry())
        (void)mSharedPackets.Put(it.GetKey(), it.GetValue());
      fresh.Clear(false);
      announce = announce && !mSharedPackets.IsEmpty();
    }

    bool expired = false;
    // This iterator is not unregistered like the others, since entries are removed from the table
    // while it runs.
    for (PacketTable::IteratorType it(newest); it.HasCurrentKey(); it.IterateToNextEntry()) {
      if (it.GetValue().expTime <= now) {
        (void)newest.Remove(it.GetKey());
        expired = true;
      }
    }

    if (announce) RequestCallback(kEventPacketsWaiting, 0);
    if (expired) RequestCallback(kEventPacketsExpired, 0);

    const bool nowSilent = reportSilence && (now - lastDatagramTime >= kSilenceMicros);
    // silent holds the state last reported, so a callback is requested only when the state
    // changes, not at every pass.
    if (nowSilent != silent) {
      silent = nowSilent;
      if (silent)
        RequestCallback(kEventStreamSilent, kEventStreamAlive);
      else
        RequestCallback(kEventStreamAlive, kEventStreamSilent);
    }
  }
  newest.Clear(true);
  fresh.Clear(true);
}

void CoreConnectionMeteringSocketObject::DispatchCallbacks(uint32 eventBits) {
  if (eventBits & kEventPacketsWaiting) {
    {
      // The lock covers only the swap, so a slow receiver does not hold up the metering thread.
      MutexGuard guard(mHandOverLock);
      mSharedPackets.SwapContents(mDispatchPackets, false);
    }
    if (!mDispatchPackets.IsEmpty() && mReceiver) {
      mReceiver->BeginPacketBatch();
      while (const uint32* first = mDispatchPackets.GetFirstKey()) {
        // Key and packet are copied because Remove ends the entry that the pointers refer to.
        const uint32 key = *first;
        const ReceivedMeterData packet = *mDispatchPackets.GetFirstValue();
        (void)mDispatchPackets.Remove(key);
        mReceiver->PacketReceived(packet);
      }
      mReceiver->EndPacketBatch();
    }
    // Matters when there is no receiver: packets left here would go into mSharedPackets at the
    // next swap, and the metering thread, finding it filled, would not ask for a callback again.
    mDispatchPackets.Clear(false);
  }
  if (mReceiver == nullptr) return;
  if (eventBits & kEventPacketsExpired) mReceiver->ExpireMeterData();
  if (eventBits & kEventStreamSilent) mReceiver->SetStreamIsPanicked(mMeterStream, true);
  if (eventBits & kEventStreamAlive) mReceiver->SetStreamIsPanicked(mMeterStream, false);
}

}  // namespace orvacommon
