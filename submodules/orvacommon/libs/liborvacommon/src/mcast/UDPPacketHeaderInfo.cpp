/*
 * Translates between the first 22 bytes of a meter packet and the header's fields, and judges
 * sequence numbers. Decoding goes through the IsMeterPacket check first, while writing checks
 * nothing; both use the same offsets, so a layout change has to be made in both. The sequence
 * window keeps no state here: its caller owns the reference that it updates.
 */
#include "mcast/UDPPacketHeaderInfo.h"

#include <cstdio>

#include "support/ByteOrder.h"

namespace orvacommon {

using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;

namespace {
const char* const kTextForm =
    "UDPPacketHeaderInfo:  systemID=%u configID=%u meterStreamID=%u packetRoleID=%u packetSetSize=%u "
    "packetSeqNum=%u period=%u sysClock=%llu";
}  // namespace

bool UDPPacketHeaderInfo::IsMeterPacket(const uint8* data, uint32 numBytes) {
  // The null and length tests must come first, since the two byte reads rely on them.
  return (data != nullptr) && (numBytes >= kHeaderSize) && ((data[0] == kPlainKind) || (data[0] == kCompressedKind)) &&
         (data[1] == kMagic);
}

zorbel::status_t UDPPacketHeaderInfo::SetFromPacket(const uint8* data, uint32 numBytes) {
  if (!IsMeterPacket(data, numBytes)) return zorbel::kBadData;
  systemID = zorbel::ReadLittleEndian32(data + 2);
  configID = data[6];
  meterStreamID = data[7];
  packetRoleID = data[8];
  packetSetSize = data[9];
  packetSeqNum = zorbel::ReadLittleEndian16(data + 10);
  period = zorbel::ReadLittleEndian16(data + 12);
  sysClock = zorbel::ReadLittleEndian64(data + 14);
  return zorbel::kOK;
}

// out needs room for 22 bytes: the last write fills offsets 14 to 21.
void UDPPacketHeaderInfo::WriteToPacket(uint8 kind, uint8* out) const {
  out[0] = kind;
  out[1] = kMagic;
  zorbel::WriteLittleEndian32(out + 2, systemID);
  out[6] = configID;
  out[7] = meterStreamID;
  out[8] = packetRoleID;
  out[9] = packetSetSize;
  zorbel::WriteLittleEndian16(out + 10, packetSeqNum);
  zorbel::WriteLittleEndian16(out + 12, period);
  zorbel::WriteLittleEndian64(out + 14, sysClock);
}

zorbel::String UDPPacketHeaderInfo::ToString() const {
  char text[256];
  snprintf(text, sizeof(text), kTextForm, unsigned(systemID), unsigned(configID), unsigned(meterStreamID),
           unsigned(packetRoleID), unsigned(packetSetSize), unsigned(packetSeqNum), unsigned(period),
           static_cast<unsigned long long>(sysClock));
  return zorbel::String(text);
}

bool AdvanceMeterSequenceWindow(uint16& referenceSeqNum, uint16 packetSeqNum) {
  const uint16 d = uint16(packetSeqNum - referenceSeqNum);
  // The limit is 65510: from reference 100, packet 75 gives d = 65511 and changes nothing, while
  // packet 74 gives 65510, moves the reference and is still refused.
  if ((d == 0) || (d > uint16(0xFFFF - kMeterSequenceWindow))) return false;
  referenceSeqNum = packetSeqNum;
  return d < 0x8000;
}

}  // namespace orvacommon
