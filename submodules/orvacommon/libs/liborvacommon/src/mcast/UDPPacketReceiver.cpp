/*
 * Filters incoming meter packets, collects them per stream key and passes them to the hooks batch
 * by batch, while keeping the set of open sockets in line with what the hooks want. PacketReceived
 * only stores: a packet lands in a pending table, emptied by EndPacketBatch, and in a last-packet
 * table, which supplies the sequence reference and feeds ExpireMeterData. Both routes out go
 * through ParsePacket, which inflates where needed. On the socket side, changes only mark the set
 * dirty, and ApplySocketChanges rebuilds it; the role table filled there is the one that
 * PacketReceived filters by.
 */
#include "mcast/UDPPacketReceiver.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/CoreSettings.h"
#include "syslog/SysLog.h"
#include "system/TimeUtilityFunctions.h"

namespace orvacommon {

using zorbel::ConstByteBufferRef;
using zorbel::status_t;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

const char* const kCadenceSetting = "disable_receive_meter_packets_cadence";
const char* const kCadenceWarningLine =
    "Warning: Deliberately not receiving %i of every %i UDP metering packets due to "
    "disable_receive_meter_packets_cadence setting.\n";
const char* const kReceivedLine = "Receiver %p Received [%s] @ %llu: %s\n";
const char* const kInflateFailedLine =
    "UDPPacketReceiver::ParsePacket():  uncompress() failed! (ret=%i numBytesToInflate=%u destLen=%u)\n";
const char* const kPanicLine = "UDPPacketReceiver:  Meter stream %u is %s (panic count is now %u/%u)\n";
const char* const kPanickedText = "now PANICKED";
const char* const kRecoveredText = "no longer panicked";

/** The cadence a setting text asks for, as atol reads it: a negative number counts as 0, and 0
 *  (also no number at all) as 2. */
uint32 CadenceFromText(const char* text) {
  // "5" gives 5 and "1" gives 1, which thins nothing, while "-3" and "abc" both give 2. The upper
  // clamp keeps the value printable as an int in the warning.
  const long n = strtol(text, nullptr, 10);
  if (n <= 0) return 2;
  return (n > long(INT_MAX)) ? uint32(INT_MAX) : uint32(n);
}

/** Read when the first receiver is made: its packets are printed, and the gateway built on the
 *  receiver then wants every block. */
const SettingSwitch kDebugMeters("debug_meters", SettingLookup::kOnce);
/** Read at library load: the gateway's clock hook then passes on only some clock samples. */
const SettingSwitch kSimulateFlakyUDPClock("simulate_flaky_udp_clock", SettingLookup::kOnce);
// Must stay below the switch it asks: namespace-scope objects of one source file are initialised
// in the order they are written.
const bool kSimulateFlakyUDPClockAtLoad = kSimulateFlakyUDPClock.IsOn();

/** The cadence of the process, read (and its warning printed) when the first receiver is made, on
 *  the message thread, and only read afterwards. ResetSettingsForTesting makes it stale. */
struct ProcessCadence {
  uint32 generation = 0;  // 0: never read
  uint32 cadence = 0;     // 0: every batch hands everything over
};

ProcessCadence& GetProcessCadence() {
  static ProcessCadence sCadence;
  return sCadence;
}

// Asks debug_meters first, so that its kept answer dates from the first receiver even if no packet
// ever arrives. The cadence is read again only when the generation has changed, so later receivers
// do not repeat the warning.
void ReadProcessSettingsOnce() {
  (void)kDebugMeters.IsOn();
  ProcessCadence& c = GetProcessCadence();
  const uint32 generation = SettingSwitch::GetKeptAnswerGeneration();
  if (c.generation == generation) return;
  c.generation = generation;
  c.cadence = 0;
  zorbel::String text;
  if (GetSettingString(kCadenceSetting, text)) {
    c.cadence = CadenceFromText(text.GetChars());
    // A cadence of 4 prints as "3 of every 4".
    printf(kCadenceWarningLine, int(c.cadence - 1), int(c.cadence));
  }
}

}  // namespace

// The sockets cannot be opened from here, because the hooks that choose the streams belong to the
// derived class, which is not yet constructed. mAllStreamsPanicked starts true, so the first panic
// report that leaves a joined stream alive calls the hook with false.
UDPPacketReceiver::UDPPacketReceiver(const MeterGeometry& geometry, IMulticastUDPSocketProvider* socketProvider)
    : mGeometry(geometry),
      mUpstreamConnected(true),
      mReceivingEnabled(false),
      mSocketProvider(socketProvider),
      mSocketSetDirty(true),
      mAllStreamsPanicked(true),
      mCadenceCounter(0) {
  ReadProcessSettingsOnce();
}

UDPPacketReceiver::~UDPPacketReceiver() {}

bool UDPPacketReceiver::IsDebugMetersEnabled() { return kDebugMeters.IsOn(); }
uint32 UDPPacketReceiver::GetReceiveCadence() { return GetProcessCadence().cadence; }
bool UDPPacketReceiver::IsFlakyUDPClockSimulated() { return kSimulateFlakyUDPClockAtLoad; }

status_t UDPPacketReceiver::ParsePacketHeader(const uint8* data, uint32 numBytes, UDPPacketHeaderInfo& header) {
  return header.SetFromPacket(data, numBytes);
}

// ---- Packets in -----------------------------------------------------------------------------------

void UDPPacketReceiver::PacketReceived(const ReceivedMeterData& packet) {
  if (!mUpstreamConnected) return;
  const uint64 now = zorbel::GetRunTimeMicros();
  // Printed before the filters below, so packets of other systems and unwanted roles show up too.
  if (IsDebugMetersEnabled())
    printf(kReceivedLine, static_cast<const void*>(this), packet.ToString().GetChars(),
           static_cast<unsigned long long>(now), packet.header.ToString().GetChars());

  const UDPPacketHeaderInfo& header = packet.header;
  if (header.systemID != mGeometry.GetSystemKey()) return;
  const MeterRoleSet* roles = mStreamRoles.FindValue(header.meterStreamID);
  if ((roles == nullptr) || !roles->IsBitSet(header.packetRoleID)) return;

  const uint32 key = header.GetStreamKey();
  ReceivedMeterData* last = mLastData.FindValue(key);
  // The window updates the sequence number inside the stored last packet, even for some packets
  // that it refuses. That is how a restarted sender is picked up again without its first packet
  // being stored. A key with no last packet skips the window.
  if ((last == nullptr) || AdvanceMeterSequenceWindow(last->header.packetSeqNum, header.packetSeqNum)) {
    // A put that cannot grow its table loses this packet; the next one of the key tries again.
    (void)mPendingData.Put(key, packet);
    (void)mLastData.Put(key, packet);
  }

  // Runs for packets that the window refused as well: a repeat still proves that its sender is
  // alive and carries a clock.
  MeterClockSource source;
  source.sysClock = header.sysClock;
  source.receiveTime = now;
  source.period = header.period;
  (void)mClockSources.Put(packet.fromIP, source);
}

// The clock goes out before the packets, and lapsed senders are removed only after the choice.
// With a cadence of 3 the counter passes 1 and 2 silently and hands the clock over at the third
// batch; batches without a known sender do not count.
void UDPPacketReceiver::EndPacketBatch() {
  if (mClockSources.HasItems()) {
    bool handOverClock = true;
    const uint32 cadence = GetReceiveCadence();
    if (cadence > 0) {
      if (++mCadenceCounter >= cadence)
        mCadenceCounter = 0;
      else
        handOverClock = false;
    }
    // The pointer is not null, as the table has items, and it points into that table, so it must
    // be used before the removal below.
    if (handOverClock) HandleSystemClock(GetFirstClockSource()->sysClock);
    RemoveLapsedClockSources(zorbel::GetRunTimeMicros());
  }
  HandOverPendingPackets();
}

void UDPPacketReceiver::HandOverPendingPackets() {
  const uint32 cadence = GetReceiveCadence();
  {  // the walk's iterator goes before the table is emptied
    for (zorbel::HashtableIterator<uint32, ReceivedMeterData> it(mPendingData); it.HasCurrentKey();
         it.IterateToNextEntry()) {
      if (cadence > 0) {
        // A key new to the table starts at 1, so its first batch is handed over.
        uint32* countdown = mCadenceCountdowns.GetOrPut(it.GetKey(), 1);
        if (countdown != nullptr) {
          // With a cadence of 3 a key goes out in its batches 1, 4 and 7. A skipped packet is
          // dropped from the pending table but remains the key's last packet, so it can still be
          // handed over as expired. If the countdown could not be stored, the packet goes out
          // unthinned.
          if (--*countdown > 0) continue;
          *countdown = cadence;
        }
      }
      // A counted copy: the hook may run code that changes the table, and the bytes must stay.
      const ConstByteBufferRef payload = it.GetValue().payload;
      if (payload()) (void)ParsePacket(payload()->GetBuffer(), payload()->GetNumBytes(), false);
    }
  }
  mPendingData.Clear();
}

// Expired data ignores the cadence. A compressed packet is inflated again here, since the table
// keeps the datagram as it arrived.
void UDPPacketReceiver::ExpireMeterData() {
  const uint64 now = zorbel::GetRunTimeMicros();
  for (zorbel::HashtableIterator<uint32, ReceivedMeterData> it(mLastData); it.HasCurrentKey(); it.IterateToNextEntry()) {
    if (it.GetValue().expTime > now) continue;
    // Key and payload are copied out first because Remove destroys the entry they come from.
    // Removing before the hand-over means that the hook runs with the key already forgotten.
    const uint32 key = it.GetKey();
    const ConstByteBufferRef payload = it.GetValue().payload;
    if (mLastData.Remove(key).IsOK() && payload())
      (void)ParsePacket(payload()->GetBuffer(), payload()->GetNumBytes(), true);
  }
}

status_t UDPPacketReceiver::ParsePacket(const uint8* data, uint32 numBytes, bool expired) {
  if (!UDPPacketHeaderInfo::IsMeterPacket(data, numBytes)) return zorbel::kBadData;
  if (data[0] == UDPPacketHeaderInfo::kPlainKind) {
    // Plain packets are passed on in place, without a copy into the inflate buffer.
    HandleMeterPacket(data, numBytes, expired);
    return zorbel::kOK;
  }

  const uint32 headerSize = UDPPacketHeaderInfo::kHeaderSize;
  // Cannot wrap, as IsMeterPacket has already required at least 22 bytes. A packet of 122 bytes
  // leaves 100 to inflate and gets a buffer of 100 × 20 + 22 + 1000 = 3022 bytes, 3000 of them for
  // meter data.
  const uint32 numBytesToInflate = numBytes - headerSize;
  // The room follows the bytes that arrived, never a size the packet claims.
  const uint64 bufferSize = uint64(numBytesToInflate) * kInflateRatio + headerSize + kInflateSlack;
  // The size is computed in 64 bits so that this test sees the true value before it is narrowed
  // for Resize.
  if (bufferSize > 0xFFFFFFFFull) return zorbel::kBadData;
  ZRETURN_ON_ERROR(mInflateBuffer.Resize(uint32(bufferSize), false));

  uint8* buffer = mInflateBuffer.GetBuffer();
  uint32 inflatedLength = 0;
  const int ret = mInflater.Inflate(data + headerSize, numBytesToInflate, buffer + headerSize,
                                    uint32(bufferSize) - headerSize, inflatedLength);
  if (ret != Z_OK) {
    printf(kInflateFailedLine, ret, unsigned(numBytesToInflate), unsigned(inflatedLength));
    return zorbel::kBadData;
  }
  // The header is copied unchanged, so the hook still finds 'Z' in the first byte although the
  // data behind it is now plain.
  memcpy(buffer, data, headerSize);
  HandleMeterPacket(buffer, headerSize + inflatedLength, expired);
  return zorbel::kOK;
}

// ---- Clock sources ----------------------------------------------------------------------------

const UDPPacketReceiver::MeterClockSource* UDPPacketReceiver::GetFirstClockSource() const {
  const MeterClockSource* first = nullptr;
  for (zorbel::HashtableIterator<zorbel::IPAddressAndPort, MeterClockSource> it(mClockSources,
                                                                                zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    const MeterClockSource& s = it.GetValue();
    // Among senders with period and clock 5/100, 5/200 and 10/900 the second wins: the shorter
    // period beats the newer clock, and the clock decides only between equal periods.
    if ((first == nullptr) || (s.period < first->period) ||
        ((s.period == first->period) && (s.sysClock > first->sysClock)))
      first = &s;
  }
  return first;
}

void UDPPacketReceiver::RemoveLapsedClockSources(uint64 now) {
  for (zorbel::HashtableIterator<zorbel::IPAddressAndPort, MeterClockSource> it(mClockSources); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    const MeterClockSource& s = it.GetValue();
    // The first test keeps the unsigned subtraction from wrapping. A period of 100 lapses once
    // more than 500000 microseconds, half a second, have passed.
    if ((now > s.receiveTime) && (now - s.receiveTime > uint64(s.period) * kClockLapseMicrosPerPeriod))
      (void)mClockSources.Remove(it.GetKey());
  }
}

// ---- Streams and sockets ----------------------------------------------------------------------

void UDPPacketReceiver::SetStreamIsPanicked(uint8 meterStreamID, bool isPanicked) {
  if (isPanicked)
    (void)mPanickedStreams.Put(meterStreamID, zorbel::Void());
  else
    (void)mPanickedStreams.Remove(meterStreamID);
  ZLOG(zorbel::ZORBEL_LOG_INFO, kPanicLine, unsigned(meterStreamID), isPanicked ? kPanickedText : kRecoveredText,
       unsigned(mPanickedStreams.GetCount()), unsigned(mStreamSockets.GetCount()));

  // With two joined streams, one panicked gives false and both give true; with none joined it is
  // false. The hook is called only when this answer flips, not for each report.
  const bool all = mStreamSockets.HasItems() && (mPanickedStreams.GetCount() == mStreamSockets.GetCount());
  if (all != mAllStreamsPanicked) {
    mAllStreamsPanicked = all;
    HandleAllStreamsPanicked(all);
  }
}

void UDPPacketReceiver::SetReceivingEnabled(bool enabled) {
  if (enabled == mReceivingEnabled) return;
  mReceivingEnabled = enabled;
  SocketSetChanged();
}

void UDPPacketReceiver::SetUpstreamConnected(bool connected) {
  if (connected == mUpstreamConnected) return;
  mUpstreamConnected = connected;
  SocketSetChanged();
}

void UDPPacketReceiver::SocketSetChanged() {
  mSocketSetDirty = true;
  // Inside a group only the flag is set, so several changes cost one rebuild at the outermost end,
  // and a group without changes costs none.
  if (!mSocketChangeNestCount.IsInBatch()) ApplySocketChanges();
}

void UDPPacketReceiver::EndSocketChangeGroup() {
  if (mSocketChangeNestCount.Decrement()) ApplySocketChanges();
}

void UDPPacketReceiver::ApplySocketChanges() {
  if (!mSocketSetDirty) return;
  // Cleared before the work, so that a change reported from within a hook marks the set dirty
  // again instead of being wiped at the end.
  mSocketSetDirty = false;

  zorbel::Hashtable<uint8, MeterRoleSet> wanted;
  if (mUpstreamConnected && IsReceptionWanted()) {
    // Role 0 also keeps this set from being empty, which SetStreamRoles would take as an order to
    // close the stream.
    if (mReceivingEnabled) (void)wanted.Put(kReceiveAllStream, MeterRoleSet(0));
    for (MeterGeometry::LocationTable::IteratorType it =
             mGeometry.GetMeterDataLocations().GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED);
         it.HasCurrentKey(); it.IterateToNextEntry()) {
      if (!IsAddressBlockWanted(it.GetKey())) continue;
      // Blocks that share a stream add their role bits to one set, so the stream gets a single
      // socket.
      MeterRoleSet* roles = wanted.GetOrPut(it.GetValue().group);
      if (roles != nullptr) roles->SetBit(it.GetValue().page);
    }
  }

  // Statuses are not looked at: a stream whose socket failed to open stays out until the next
  // change marks the set dirty.
  for (zorbel::HashtableIterator<uint8, MeterRoleSet> it(wanted, zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry())
    (void)SetStreamRoles(it.GetKey(), it.GetValue());
  // This walk removes entries from the table it walks, which is why its iterator is not an
  // unregistered one like those above.
  for (zorbel::HashtableIterator<uint8, ConstMulticastUDPSocketObjectRef> it(mStreamSockets); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    if (!wanted.ContainsKey(it.GetKey())) (void)SetStreamRoles(it.GetKey(), MeterRoleSet());
  }
}

status_t UDPPacketReceiver::SetStreamRoles(uint8 meterStreamID, const MeterRoleSet& roles) {
  if (roles == MeterRoleSet()) {
    // Dropping the reference closes the socket and ends its thread.
    (void)mStreamSockets.Remove(meterStreamID);
    (void)mPanickedStreams.Remove(meterStreamID);
    (void)mStreamRoles.Remove(meterStreamID);
    return zorbel::kOK;
  }
  // A joined stream keeps its socket and only its role filter is replaced, so changing roles does
  // not interrupt reception.
  if (mStreamSockets.ContainsKey(meterStreamID)) return mStreamRoles.Put(meterStreamID, roles);

  ConstMulticastUDPSocketObjectRef socketObject;
  // The provider is tested first because the call goes through it; success with an empty reference
  // counts as failure too.
  if ((mSocketProvider == nullptr) ||
      mSocketProvider->CreateMulticastUDPSocketObject(socketObject, this, mGeometry, meterStreamID).IsError() ||
      (socketObject() == nullptr))
    return zorbel::kIOError;
  // If the table cannot take the socket object, the early return drops this function's own
  // reference and leaves the stream out of both tables.
  ZRETURN_ON_ERROR(mStreamSockets.Put(meterStreamID, socketObject));
  return mStreamRoles.Put(meterStreamID, roles);
}

}  // namespace orvacommon
