#include "controlpoints/MeterGeometry.h"

#include <cstdio>

#include "controlpoints/sets/AddressListForm.h"
#include "net/SocketFunctions.h"
#include "settings/CoreSettings.h"
#include "syslog/SysLog.h"
#include "util/CoreNetworkUtilityFunctions.h"
#include "support/BitChord.h"

namespace orvacommon {

using zorbel::ConstSocketRef;
using zorbel::FlatCountable;
using zorbel::IPAddress;
using zorbel::IPAddressAndPort;
using zorbel::Message;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

const char* const kHeaderLine = "MeterGeometry:  MulticastTarget is [%1], SystemKey is %2\n";
const char* const kLocationLine = "   [%1] -> [%2]\n";
const char* const kGroupLine = "  Multicast group #%1 is at location %2\n";
const char* const kPrintLocationLine = "MeterGeometry::GetMulticastStreamLocation(target=[%s] meterStream=%u) -> ret=[%s]\n";
const char* const kUnsignedFormat = "%u";
const char* const kJoinFailedLine = "Unable to add UDP socket %i to multicast group %s [%s]\n";
const char* const kJoinedLine = "Added socket %i to multicast group %s\n";

/** Addresses and ports as the geometry prints them: with the port, IPv4 in dotted form. */
String EndpointText(const IPAddressAndPort& endpoint) { return endpoint.ToString(true, true); }

/** Case 10390 (default off): every stream of a target shares the target's address and differs by
 *  port only. Both switches are read once, at the first location asked for. */
const SettingSwitch kSameAddressForAllStreams(kTicketGroupFogbugz, 10390, false, SettingLookup::kOnce);
const SettingSwitch kPrintStreamLocations("print_meter_multicast_addresses", SettingLookup::kOnce);

/** Block i of the archive: "Data not Found" past the last item, "Type Mismatch" for a field the
 *  block does not accept; an item held as an object is copied, raw bytes are unflattened. */
status_t ReadBlock(const Message& archive, uint32 i, BlockAddressSet& block) {
  uint32 typeCode = 0;
  const Message::MessageField* field = archive.LookupFieldAndTypeCode(MeterGeometry::kBlocksField, i, typeCode);
  if (field == nullptr) return zorbel::kDataNotFound;
  if (!block.AllowsTypeCode(typeCode)) return zorbel::kTypeMismatch;
  uint32 numBytes = 0;
  const FlatCountable* object = nullptr;
  const uint8* bytes = archive.GetFieldItemData(*field, i, numBytes, &object);
  return object ? block.CopyFrom(*object) : block.Unflatten(bytes, numBytes);
}

/** Location i of the archive: "Data not Found" past the last item, "Type Mismatch" for a field
 *  of another type than 'mtdl', "Bad Data" for a record shorter than 8 bytes. */
status_t ReadLocation(const Message& archive, uint32 i, MeterDataLocation& location) {
  uint32 typeCode = 0;
  const Message::MessageField* field = archive.LookupFieldAndTypeCode(MeterGeometry::kLocationsField, i, typeCode);
  if (field == nullptr) return zorbel::kDataNotFound;
  if (typeCode != MeterDataLocation::kTypeCode) return zorbel::kTypeMismatch;
  uint32 numBytes = 0;
  const uint8* bytes = archive.GetFieldItemData(*field, i, numBytes, nullptr);
  return location.Unflatten(bytes, numBytes);
}

/** The target of the archive, or the invalid target with port 0 in every other case. */
IPAddressAndPort ReadTarget(const Message& archive) {
  IPAddressAndPort target;
  const void* data = nullptr;
  uint32 numBytes = 0;
  if (archive.FindData(MeterGeometry::kMulticastTargetField, IPAddressAndPort::kTypeCode, 0, &data, &numBytes).IsOK() &&
      (data != nullptr) && target.Unflatten(static_cast<const uint8*>(data), numBytes).IsOK())
    return target;
  return IPAddressAndPort();
}

}  // namespace

status_t MeterGeometry::SetFromArchive(const Message& archive) {
  mMulticastTarget = ReadTarget(archive);

  zorbel::int32 key = 0;
  mSystemKey = archive.FindInt32(kSystemKeyField, 0, key).IsOK() ? uint32(key) : 0;

  mMeterDataLocations.Clear();
  for (uint32 i = 0;; i++) {
    BlockAddressSet block;
    MeterDataLocation location;
    if (ReadBlock(archive, i, block).IsError() || ReadLocation(archive, i, location).IsError()) break;
    if (mMeterDataLocations.Put(block, location).IsError()) {
      // A geometry that lacks some of the system's locations would silently leave their meters
      // dead while looking valid; an empty one is plainly unusable.
      *this = MeterGeometry();
      return zorbel::kOutOfMemory;
    }
  }
  return zorbel::kOK;
}

status_t MeterGeometry::SaveToArchive(Message& archive) const {
  uint8 target[IPAddressAndPort::kFlattenedSize];
  mMulticastTarget.Flatten(target);
  ZRETURN_ON_ERROR(archive.AddData(kMulticastTargetField, IPAddressAndPort::kTypeCode, target, sizeof(target)));
  ZRETURN_ON_ERROR(archive.AddInt32(kSystemKeyField, zorbel::int32(mSystemKey)));
  for (LocationTable::IteratorType it = mMeterDataLocations.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    const BlockAddressSet& block = it.GetKey();
    uint8 blockBytes[kAddressListCountSize + 2 * ControlPointAddress::kFlattenedSize];  // two corners at most
    const uint32 blockSize = block.FlattenedSize();
    if (blockSize > sizeof(blockBytes)) return zorbel::kBadData;
    ZRETURN_ON_ERROR(block.FlattenWithStatus(blockBytes));
    ZRETURN_ON_ERROR(archive.AddData(kBlocksField, BlockAddressSet::kTypeCode, blockBytes, blockSize));
    uint8 locationBytes[MeterDataLocation::kFlattenedSize];
    it.GetValue().Flatten(locationBytes);
    ZRETURN_ON_ERROR(archive.AddData(kLocationsField, MeterDataLocation::kTypeCode, locationBytes, sizeof(locationBytes)));
  }
  return zorbel::kOK;
}

bool MeterGeometry::operator==(const MeterGeometry& o) const {
  // IPAddressAndPort's own comparison covers both halves, the interface index and the port.
  if ((mMulticastTarget != o.mMulticastTarget) || (mSystemKey != o.mSystemKey) ||
      (mMeterDataLocations.GetCount() != o.mMeterDataLocations.GetCount()))
    return false;
  for (LocationTable::IteratorType it = mMeterDataLocations.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    const MeterDataLocation* other = o.mMeterDataLocations.FindValue(it.GetKey());
    if ((other == nullptr) || (*other != it.GetValue())) return false;
  }
  return true;
}

String MeterGeometry::ToString() const {
  String s = String(kHeaderLine).SubstituteArg(EndpointText(mMulticastTarget)).SubstituteArg(mSystemKey, kUnsignedFormat);
  zorbel::BitChord<256> groups;
  for (LocationTable::IteratorType it = mMeterDataLocations.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    s += String(kLocationLine).SubstituteArg(it.GetKey().ToString()).SubstituteArg(it.GetValue().ToString());
    groups.SetBit(it.GetValue().group);
  }
  for (uint32 group = 0; group < 256; group++) {
    if (!groups.IsBitSet(group)) continue;
    s += String(kGroupLine)
             .SubstituteArg(group, kUnsignedFormat)
             .SubstituteArg(EndpointText(GetMulticastStreamLocation(uint8(group))));
  }
  return s;
}

IPAddressAndPort MeterGeometry::GetMulticastStreamLocation(uint8 meterStream) const {
  const IPAddress& target = mMulticastTarget.GetIPAddress();
  if ((target == zorbel::kInvalidIPAddress) || (mMulticastTarget.GetPort() == 0)) return IPAddressAndPort();

  // Both switches are read before either is used, so that the first call reads both.
  const bool sameAddress = kSameAddressForAllStreams.IsOn();
  const bool print = kPrintStreamLocations.IsOn();
  IPAddress address = target;
  if (!sameAddress) address.SetLowBits(target.GetLowBits() + meterStream);
  const uint16 port = uint16(kFirstStreamPort + ((uint32(mMulticastTarget.GetPort()) + meterStream) % kStreamPortRange));
  const IPAddressAndPort result(address, port);

  if (print)
    printf(kPrintLocationLine, EndpointText(mMulticastTarget).GetChars(), unsigned(meterStream), EndpointText(result).GetChars());
  return result;
}

ConstSocketRef MeterGeometry::CreateUDPMulticastReceiveSocket(uint8 meterStream,
                                                              IMulticastInterfaceProbe* optProbe) const {
  const IPAddressAndPort location = GetMulticastStreamLocation(meterStream);
  // Without a location the socket would listen on a port of the system's choosing in a group that
  // no sender uses.
  if (!location.IsValid()) return ConstSocketRef();

  ConstSocketRef socket = zorbel::CreateUDPSocket();
  if ((socket() == nullptr) ||
      zorbel::BindUDPSocket(socket, location.GetPort(), nullptr, nullptr, true).IsError() ||
      zorbel::SetSocketBlockingEnabled(socket, false).IsError())
    return ConstSocketRef();

  zorbel::Queue<IPAddress> groups;
  if (AddMulticastAddressesForInterfaces(location.GetIPAddress(), GetAppropriateInterfaceIndices(true, optProbe), groups)
          .IsError() ||
      groups.IsEmpty())
    return ConstSocketRef();

  bool joined = false;
  const zorbel::int32 fd = zorbel::GetSocketDescriptor(socket);
  for (uint32 i = 0; i < groups.GetNumItems(); i++) {
    const status_t ret = zorbel::AddSocketToMulticastGroup(socket, groups[i]);
    if (ret.IsError()) {
      ZLOG(zorbel::ZORBEL_LOG_WARNING, kJoinFailedLine, int(fd), zorbel::FormatIPAddress(groups[i], false).GetChars(),
           ret.GetText());
    } else {
      ZLOG(zorbel::ZORBEL_LOG_TRACE, kJoinedLine, int(fd), zorbel::FormatIPAddress(groups[i], false).GetChars());
      joined = true;
    }
  }
  return joined ? socket : ConstSocketRef();
}

}  // namespace orvacommon
