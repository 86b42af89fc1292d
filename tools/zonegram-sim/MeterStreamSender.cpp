/*
 * Turns the scenario's meter geometry into a fixed plan of UDP packets and multicasts each one at
 * its own period. Open checks the sizes, plans the packets and opens the socket; Start then makes
 * them due, and the caller is to call SendDue whenever the time from GetNextSendTime has come.
 * Send fills a due packet with the current control point values, adds the header, compresses the
 * data where the stream asks for it and sends it to each destination. mPackets carries the state
 * between these calls: layout, sequence numbers, due times and the last data logged.
 */
#include "MeterStreamSender.h"

#include <zlib.h>

#include <cstring>

#include "MeterValueEncoding.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "core/ControlPointAddressInfo.h"
#include "core/ControlPointAddressInfoTable.h"
#include "net/SocketFunctions.h"
#include "util/CoreNetworkUtilityFunctions.h"
#include "util/MiscUtilityFunctions.h"

namespace zonegramsim {

using orvacommon::BlockAddressSet;
using orvacommon::ControlPointAddress;
using orvacommon::MeterDataLocation;
using orvacommon::MeterGeometry;
using orvacommon::UDPPacketHeaderInfo;
using zorbel::IPAddress;
using zorbel::IPAddressAndPort;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

constexpr uint32 kHeaderSize = UDPPacketHeaderInfo::kHeaderSize;
// What a receiver allows a compressed packet of n bytes: (n − 22) × 20 + 1000 inflated data bytes.
constexpr uint32 kInflateRatio = 20;
// A datagram of 100 bytes may thus inflate to (100 − 22) × 20 + 1000 = 2560 data bytes.
constexpr uint32 kInflateSlack = 1000;
// Meter packets stay on their link.
constexpr uint8 kHopLimit = 1;
constexpr uint64 kMicrosPerMilli = 1000;
// Data bytes a log line shows.
constexpr uint32 kLoggedDataBytes = 32;

String StreamName(uint8 group) { return String("meter#") + SimLog::DecimalText(group); }

// Where the data of one location end: byteOffset + numValues × bytesPerValue.
uint32 EndOf(const MeterDataLocation& l) { return uint32(l.byteOffset) + uint32(l.numValues) * l.bytesPerValue; }

}  // namespace

MeterStreamSender::MeterStreamSender(const ScenarioMeters& meters, const SimulatedClock& clock,
                                     const ControlPointService& values, SimLog& log)
    : mMeters(meters), mClock(clock), mValues(values), mLog(log), mEnabled(true) {}

// False is no error: Open then succeeds with an empty plan, and nothing ever becomes due. Of the
// stream locations, just that of stream 0 is looked at.
bool MeterStreamSender::SendsStreams(const ScenarioMeters& meters) {
  return meters.enabled && meters.geometry.GetMeterDataLocations().HasItems() &&
         meters.geometry.GetMulticastStreamLocation(0).IsValid();
}

// Null when the scenario does not list the group; PlanPackets then takes config ID 0, the common
// period and plain packets.
const ScenarioMeterStream* MeterStreamSender::FindStream(uint8 group) const {
  for (uint32 i = 0; i < mMeters.streams.GetNumItems(); i++)
    if (mMeters.streams[i].group == group) return &mMeters.streams[i];
  return nullptr;
}

// Looks at each location by itself. That is enough, because a packet is as long as the farthest
// end among its locations. Stops at the first one that does not fit and names it in retError.
status_t MeterStreamSender::CheckPacketSizes(const ScenarioMeters& meters, String& retError) {
  const MeterGeometry::LocationTable& table = meters.geometry.GetMeterDataLocations();
  for (auto it = table.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const MeterDataLocation& l = it.GetValue();
    bool compressed = false;
    for (uint32 i = 0; i < meters.streams.GetNumItems(); i++)
      if (meters.streams[i].group == l.group) compressed = meters.streams[i].compressed;
    const String where = String("the location of ") + it.GetKey().ToString() + " in stream " + SimLog::DecimalText(l.group);
    // Offsets count from the start of the datagram, header included, so data begin at byte 22.
    // This check also keeps the subtraction of kHeaderSize below from wrapping.
    if (l.byteOffset < kHeaderSize) {
      retError = where + " starts inside the 22 header bytes";
      return zorbel::kBadData;
    }
    const uint64 end = EndOf(l);
    // 100 values of 4 bytes from offset 22 end at byte 422.
    if (!compressed && (end > kMaxDatagramSize)) {
      retError = where + " ends at byte " + SimLog::DecimalText(end) + ", beyond the " + SimLog::DecimalText(kMaxDatagramSize) +
                 " bytes of a plain meter packet";
      return zorbel::kBadData;
    }
    // The limit here is on the data before compression. How long the compressed datagram gets
    // depends on the values, so Send checks that.
    if (compressed && (end - kHeaderSize > kMaxInflatedDataSize)) {
      retError = where + " ends at byte " + SimLog::DecimalText(end) + ", beyond the " + SimLog::DecimalText(kMaxInflatedDataSize) +
                 " data bytes a compressed meter packet may inflate to";
      return zorbel::kBadData;
    }
  }
  return zorbel::kOK;
}

status_t MeterStreamSender::Open(const zorbel::Queue<uint32>& interfaceIndices, String& retError) {
  // Clearing first means that an Open which finds no streams, or sizes that do not fit, leaves no
  // packets of an earlier plan to send.
  mPackets.Clear();
  if (!SendsStreams(mMeters)) return zorbel::kOK;
  ZRETURN_ON_ERROR(CheckPacketSizes(mMeters, retError));
  status_t r = PlanPackets(interfaceIndices);
  if (r.IsError()) {
    retError = String("Cannot plan the meter streams (") + r.GetText() + ").";
    return r;
  }
  mSocket = zorbel::CreateUDPSocket();
  // Port 0 lets the system pick a free source port.
  r = mSocket() ? zorbel::BindUDPSocket(mSocket, 0) : zorbel::kIOError;
  if (r.IsOK()) r = zorbel::SetSocketMulticastHopLimit(mSocket, kHopLimit);
  // With a full send buffer a send then fails and is reported, instead of holding up the caller.
  if (r.IsOK()) r = zorbel::SetSocketBlockingEnabled(mSocket, false);
  if (r.IsError()) {
    retError = String("Cannot open the meter streams' socket (") + r.GetText() + ").";
    return r;
  }
  for (uint32 i = 0; i < mPackets.GetNumItems(); i++) {
    const Packet& p = mPackets[i];
    String text = StreamName(p.header.meterStreamID) + " role " + SimLog::DecimalText(p.header.packetRoleID) + " every " +
                  SimLog::DecimalText(p.header.period) + " ms, " + SimLog::DecimalText(p.size) + " bytes" + (p.compressed ? " compressed" : "") +
                  ", to";
    for (uint32 d = 0; d < p.destinations.GetNumItems(); d++) text += String(" ") + p.destinations[d].ToString(true, true);
    mLog.LogEvent("info", text);
  }
  return zorbel::kOK;
}

// Walks the location table and gathers the locations of the same group and page into one packet,
// as one field each. The first location of a pair creates the packet; later ones add to it.
status_t MeterStreamSender::PlanPackets(const zorbel::Queue<uint32>& interfaceIndices) {
  const MeterGeometry& geometry = mMeters.geometry;
  const MeterGeometry::LocationTable& table = geometry.GetMeterDataLocations();
  for (auto it = table.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const BlockAddressSet& block = it.GetKey();
    const MeterDataLocation& location = it.GetValue();
    Packet* packet = nullptr;
    for (uint32 i = 0; (packet == nullptr) && (i < mPackets.GetNumItems()); i++)
      if ((mPackets[i].header.meterStreamID == location.group) && (mPackets[i].header.packetRoleID == location.page))
        packet = &mPackets[i];
    if (packet == nullptr) {
      const ScenarioMeterStream* stream = FindStream(location.group);
      Packet p;
      // The header parts that stay the same are set here. The set size follows at the end of this
      // method, the sequence number and clock at each Send.
      p.header.systemID = geometry.GetSystemKey();
      p.header.configID = stream ? stream->configID : 0;
      p.header.meterStreamID = location.group;
      p.header.packetRoleID = location.page;
      // A stream period of 0 means the common period of the scenario.
      p.header.period = (stream && stream->periodMillis) ? stream->periodMillis : mMeters.periodMillis;
      p.periodMicros = uint64(p.header.period) * kMicrosPerMilli;
      p.compressed = stream && stream->compressed;
      const IPAddressAndPort where = geometry.GetMulticastStreamLocation(location.group);
      zorbel::Queue<IPAddress> groups;
      // One destination for each group address this yields, all with the stream's port.
      ZRETURN_ON_ERROR(orvacommon::AddMulticastAddressesForInterfaces(where.GetIPAddress(), interfaceIndices, groups));
      for (uint32 g = 0; g < groups.GetNumItems(); g++)
        ZRETURN_ON_ERROR(p.destinations.AddTail(IPAddressAndPort(groups[g], where.GetPort())));
      packet = mPackets.AddTailAndGet(std::move(p));
      ZRETURN_OUT_OF_MEMORY_ON_NULL(packet);
    }
    // The size grows to the farthest field end: fields ending at 302 and 422 give 422 bytes,
    // whatever their order in the table.
    if (EndOf(location) > packet->size) packet->size = EndOf(location);

    Field field;
    // The category of the block's first corner is used for all its values.
    field.category = orvacommon::GetControlPointAddressInfo(block.GetCorner(0)).ValueCat;
    field.byteOffset = location.byteOffset;
    field.bytesPerValue = location.bytesPerValue;
    orvacommon::ControlPointAddressSetIteratorRef addresses;
    ZRETURN_ON_ERROR(block.GetIterator(addresses));
    // Takes addresses in the block's own order, which fixes each value's slot. A block of 24
    // addresses with numValues 16 gives its first 16; a smaller block leaves the remaining slots
    // zero.
    for (const ControlPointAddress* a = addresses()->GetNext();
         (a != nullptr) && (field.addresses.GetNumItems() < location.numValues); a = addresses()->GetNext())
      ZRETURN_ON_ERROR(field.addresses.AddTail(*a));
    ZRETURN_ON_ERROR(packet->fields.AddTail(std::move(field)));
  }
  // The packets of one group form its set.
  for (uint32 i = 0; i < mPackets.GetNumItems(); i++) {
    // Can be counted only now that all packets are known: three pages in group 0 and one in group
    // 1 give set sizes 3, 3, 3 and 1.
    uint32 pages = 0;
    for (uint32 k = 0; k < mPackets.GetNumItems(); k++)
      if (mPackets[k].header.meterStreamID == mPackets[i].header.meterStreamID) pages++;
    mPackets[i].header.packetSetSize = uint8(pages);
  }
  return zorbel::kOK;
}

// Makes the whole plan due at once; from then on each packet keeps its own period. Call it after
// Open, which builds the packets anew.
void MeterStreamSender::Start(uint64 now) {
  for (uint32 i = 0; i < mPackets.GetNumItems(); i++) mPackets[i].nextDue = now;
}

// kNever when nothing is planned. Due times keep moving while sending is off, so wake-ups go on
// then too.
uint64 MeterStreamSender::GetNextSendTime() const {
  uint64 next = zorbel::kNever;
  for (uint32 i = 0; i < mPackets.GetNumItems(); i++)
    if (mPackets[i].nextDue < next) next = mPackets[i].nextDue;
  return next;
}

// While sending is disabled or quiet, due times advance but sequence numbers do not, so the stream
// resumes without a gap in its numbers. With a period of 50000 µs, a packet due at 100000 and
// handled at 110000 is next due at 150000; handled at 180000, at 230000.
void MeterStreamSender::SendDue(uint64 now, bool quiet) {
  for (uint32 i = 0; i < mPackets.GetNumItems(); i++) {
    Packet& p = mPackets[i];
    if (p.nextDue > now) continue;
    if (mEnabled && !quiet) Send(p);
    // A loop that fell behind does not send the missed packets in a burst.
    p.nextDue = (p.nextDue + p.periodMicros > now) ? p.nextDue + p.periodMicros : now + p.periodMicros;
  }
}

// Builds the plain packet in mPacketBytes first, for compressed streams too; their datagram is
// then made from it in mDatagramBytes.
void MeterStreamSender::Send(Packet& p) {
  if (mPacketBytes.Resize(p.size, false).IsError()) return ReportFailure(p, "out of memory");
  uint8* bytes = mPacketBytes.GetBuffer();
  // Bytes that no field covers must be zero, not left from the packet built here before.
  memset(bytes, 0, p.size);
  for (uint32 f = 0; f < p.fields.GetNumItems(); f++) {
    const Field& field = p.fields[f];
    for (uint32 k = 0; k < field.addresses.GetNumItems(); k++) {
      // The fourth value (k = 3) of 4 bytes in a field at offset 22 goes to byte 34.
      const uint32 at = field.byteOffset + k * field.bytesPerValue;
      if (at < kHeaderSize) continue;  // never over the header (sizes are checked at Open)
      EncodeMeterValue(field.addresses[k], field.category, mValues.GetCurrentValue(field.addresses[k]), bytes + at,
                       field.bytesPerValue);
    }
  }
  // A packet that fails from here on has used up its number, so receivers see a gap.
  p.header.packetSeqNum++;
  p.header.sysClock = uint64(mClock.GetNanos());
  p.header.WriteToPacket(p.compressed ? UDPPacketHeaderInfo::kCompressedKind : UDPPacketHeaderInfo::kPlainKind, bytes);

  const uint8* datagram = bytes;
  uint32 datagramSize = p.size;
  if (p.compressed) {
    const uint32 dataSize = p.size - kHeaderSize;
    // The worst-case size, so compress2 has room enough; it then replaces deflated with the real
    // size.
    uLongf deflated = compressBound(dataSize);
    // A receiver sizes its inflate room from the datagram: pad data that compress too well.
    const uint32 minimum = (dataSize > kInflateSlack) ? (dataSize - kInflateSlack + kInflateRatio - 1) / kInflateRatio : 0;
    // 5000 data bytes need at least (5000 − 1000 + 19) / 20 = 200 compressed bytes, since 200 × 20
    // + 1000 = 5000. If they deflate to 120, 80 bytes of padding follow.
    const uint32 room = kHeaderSize + ((deflated > minimum) ? uint32(deflated) : minimum);
    if (mDatagramBytes.Resize(room, false).IsError()) return ReportFailure(p, "out of memory");
    uint8* out = mDatagramBytes.GetBuffer();
    // These zeros become the padding behind the deflated data, so they must be written before
    // compressing.
    memset(out, 0, room);
    if (compress2(out + kHeaderSize, &deflated, bytes + kHeaderSize, dataSize, Z_DEFAULT_COMPRESSION) != Z_OK)
      return ReportFailure(p, "the data do not compress");
    // The header travels uncompressed in front of the data, already marked with the compressed
    // kind.
    memcpy(out, bytes, kHeaderSize);
    datagram = out;
    datagramSize = kHeaderSize + ((deflated > minimum) ? uint32(deflated) : minimum);
  }
  if (datagramSize > kMaxDatagramSize)
    return ReportFailure(p, String("the compressed packet has ") + SimLog::DecimalText(datagramSize) + " bytes");

  // A destination that fails does not keep the packet from the others.
  for (uint32 d = 0; d < p.destinations.GetNumItems(); d++) {
    const IPAddressAndPort& to = p.destinations[d];
    if (zorbel::SendDatagram(mSocket, datagram, datagramSize, false, to.GetIPAddress(), to.GetPort()) != zorbel::int32(datagramSize))
      ReportFailure(p, String("cannot send to ") + to.ToString(true, true));
  }

  // Packets are logged when their data change. The header is left out of the comparison because
  // its sequence number and clock differ in each packet; compressed streams compare their plain
  // data.
  const uint32 dataSize = p.size - kHeaderSize;
  if ((p.lastData.GetNumBytes() == dataSize) && (memcmp(p.lastData.GetBuffer(), bytes + kHeaderSize, dataSize) == 0))
    return;
  // Remembered even while the log is off, so a log switched on later starts with the next change.
  if (p.lastData.SetBuffer(dataSize, bytes + kHeaderSize).IsError()) return;
  if (!mLog.IsEnabled()) return;
  const zorbel::ByteBuffer shown((dataSize < kLoggedDataBytes) ? dataSize : kLoggedDataBytes, bytes + kHeaderSize);
  mLog.LogEvent("send", StreamName(p.header.meterStreamID) + " role " + SimLog::DecimalText(p.header.packetRoleID) +
                            (p.compressed ? " 'Z'" : " 'G'") + " seq=" + SimLog::DecimalText(p.header.packetSeqNum) + " clock=" +
                            SimLog::DecimalText(p.header.sysClock) + " bytes=" + SimLog::DecimalText(datagramSize) + " data=" +
                            zorbel::BytesToHexString(shown) + ((dataSize > kLoggedDataBytes) ? " ..." : ""));
}

void MeterStreamSender::ReportFailure(Packet& p, const String& why) {
  // One warning for each planned packet: a later failure stays unlogged even when its reason is
  // another.
  if (p.failureReported) return;
  p.failureReported = true;
  mLog.LogEvent("warn", StreamName(p.header.meterStreamID) + " role " + SimLog::DecimalText(p.header.packetRoleID) +
                            ": packet not sent: " + why);
}

}  // namespace zonegramsim
