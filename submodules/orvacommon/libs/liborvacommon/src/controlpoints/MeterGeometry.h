// orvacommon::MeterGeometry: how one Zonegram system publishes its meters. It holds the multicast
// target from which the group address and port of every meter stream are derived, the system key
// that every meter packet of that system carries, and a table that says, per block of control
// point addresses, in which stream, packet role and bytes their values travel.
//
// The system sends the geometry as the value of its meter-geometry control point, a Message with
// the fields "mg_mt" (target, 'IPaP'), "mg_sk" (key, 'LONG'), "mg_cps" (blocks) and "mg_mdl"
// (one 'mtdl' location per block). A geometry is a value: made empty, filled once by
// SetFromArchive, compared, copied (the meter packet receiver keeps a copy) and destroyed.
//
//   MeterGeometry geometry;
//   if (geometry.SetFromArchive(*archive).IsOK())
//     IPAddressAndPort where = geometry.GetMulticastStreamLocation(3);   // stream 3's group and port
//
// Used on the message thread; a geometry is never shared between threads while it changes.
#ifndef ORVACOMMON_CONTROLPOINTS_METERGEOMETRY_H
#define ORVACOMMON_CONTROLPOINTS_METERGEOMETRY_H

#include "controlpoints/MeterDataLocation.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "message/Message.h"
#include "net/IPAddress.h"
#include "util/Hashtable.h"
#include "util/RefCount.h"
#include "util/Socket.h"

namespace orvacommon {

class IMulticastInterfaceProbe;

class MeterGeometry : public zorbel::RefCountable {
 public:
  /** Blocks of control points and where their values travel, in archive order. */
  typedef zorbel::Hashtable<BlockAddressSet, MeterDataLocation> LocationTable;

  /** Archive field names. */
  static constexpr const char* kMulticastTargetField = "mg_mt";
  static constexpr const char* kSystemKeyField = "mg_sk";
  static constexpr const char* kBlocksField = "mg_cps";
  static constexpr const char* kLocationsField = "mg_mdl";

  /** Meter stream ports are kFirstStreamPort + ((target port + stream) modulo kStreamPortRange),
   *  so that every stream of every target lands in 20000 .. 65535. */
  static constexpr zorbel::uint32 kFirstStreamPort = 20000;
  static constexpr zorbel::uint32 kStreamPortRange = 45536;

  /** The empty geometry: the invalid target (no interface index) with port 0, key 0, no locations. */
  MeterGeometry() : mSystemKey(0) {}
  MeterGeometry(const MeterGeometry&) = default;
  MeterGeometry& operator=(const MeterGeometry&) = default;
  ~MeterGeometry() override = default;

  /** Fills the geometry from its archive, replacing what it held. A missing or unreadable target
   *  becomes the invalid target with port 0, a missing key 0; the locations are the (block,
   *  location) pairs up to the first missing or unreadable one (a block named twice keeps the
   *  later location). Fails only with "Out of Memory", when a pair could not be stored: the
   *  geometry is then left empty, never partly filled. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive);

  /** Writes the archive that SetFromArchive reads (for the simulated system and tests; the plug-in
   *  never sends its geometry). "Out of Memory" when a field cannot be added. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const;

  /** Same target (both address halves, interface index and port), same key and the same pairs
   *  (block and all five location fields), in any order. */
  bool operator==(const MeterGeometry& o) const;
  bool operator!=(const MeterGeometry& o) const { return !(*this == o); }

  /** The target and key line, one line per location, then one line per distinct stream (ascending)
   *  with its group address and port. */
  zorbel::String ToString() const;

  /** The group address and port of one meter stream: the target's address with the stream added
   *  to its low 64 bits (nothing added while case toggle 10390 is enabled), and the stream port
   *  above. The invalid address with port 0 when the target address is invalid or its port 0. */
  zorbel::IPAddressAndPort GetMulticastStreamLocation(zorbel::uint8 meterStream) const;

  /** A non-blocking UDP socket bound (port shared) to the stream's port and joined to the stream's
   *  group on every interface chosen for multicast (wireless allowed; optProbe null: the host's
   *  own choice), each join with the link-local scope and that interface's index. A failed join
   *  is logged and passed over; null when the socket cannot be made or bound, when the stream has
   *  no valid location, or when no join succeeded. */
  zorbel::ConstSocketRef CreateUDPMulticastReceiveSocket(zorbel::uint8 meterStream,
                                                         IMulticastInterfaceProbe* optProbe = nullptr) const;

  const zorbel::IPAddressAndPort& GetMulticastTarget() const { return mMulticastTarget; }
  void SetMulticastTarget(const zorbel::IPAddressAndPort& target) { mMulticastTarget = target; }
  zorbel::uint32 GetSystemKey() const { return mSystemKey; }
  void SetSystemKey(zorbel::uint32 key) { mSystemKey = key; }
  const LocationTable& GetMeterDataLocations() const { return mMeterDataLocations; }
  /** Puts (block -> location), replacing the location of a block already present in its place. */
  zorbel::status_t PutMeterDataLocation(const BlockAddressSet& block, const MeterDataLocation& location) {
    return mMeterDataLocations.Put(block, location);
  }

 private:
  zorbel::IPAddressAndPort mMulticastTarget;
  zorbel::uint32 mSystemKey;
  LocationTable mMeterDataLocations;
};

typedef zorbel::ConstRef<MeterGeometry> ConstMeterGeometryRef;

}  // namespace orvacommon

#endif
