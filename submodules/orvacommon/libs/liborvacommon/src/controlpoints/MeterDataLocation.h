// orvacommon::MeterDataLocation: where the values of one block of metered control points travel
// inside the meter packets of a Zonegram system: the stream (group), the packets of that stream
// (page, matched against a packet's role id), and the bytes (offset counted from the first header
// byte of the packet, or of its inflated form, then numValues values of bytesPerValue bytes each).
//
// One 8-byte little-endian record per location in the meter geometry's archive (type code 'mtdl').
// A plain value; any thread may use it.
#ifndef ORVACOMMON_CONTROLPOINTS_METERDATALOCATION_H
#define ORVACOMMON_CONTROLPOINTS_METERDATALOCATION_H

#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

struct MeterDataLocation {
  /** 'mtdl', the type code of the archived record. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("mtdl");
  /** group, page, byteOffset, numValues, bytesPerValue. */
  static constexpr zorbel::uint32 kFlattenedSize = 8;

  /** The meter stream: a packet's meterStreamID, and the stream's multicast group. */
  zorbel::uint8 group = 0;
  /** The packets of that stream whose packetRoleID equals it. */
  zorbel::uint8 page = 0;
  /** Offset of the first value from the first header byte of the (inflated) packet. */
  zorbel::uint16 byteOffset = 0;
  zorbel::uint16 numValues = 0;
  zorbel::uint16 bytesPerValue = 0;

  bool operator==(const MeterDataLocation& o) const {
    return (group == o.group) && (page == o.page) && (byteOffset == o.byteOffset) && (numValues == o.numValues) &&
           (bytesPerValue == o.bytesPerValue);
  }
  bool operator!=(const MeterDataLocation& o) const { return !(*this == o); }

  /** Writes the kFlattenedSize bytes of the record. */
  void Flatten(zorbel::uint8* out) const;
  /** Reads the first kFlattenedSize bytes (further ones are ignored); "Bad Data", the location
   *  unchanged, when there are fewer. */
  zorbel::status_t Unflatten(const zorbel::uint8* in, zorbel::uint32 numBytes);

  /** "MeterDataLocation:  group=.. page=.. byteOffset=.. numValues=.. bytesPerValue=..". */
  zorbel::String ToString() const;
};

}  // namespace orvacommon

#endif
