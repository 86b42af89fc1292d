// The address list form: the byte form that the single, list, table and filter address sets share
// and in which a block writes its corners.
//
//   offset 0: uint32 count n; offset 4: n addresses of 16 bytes (eight uint16 tokens, token 0
//   first); all little-endian, no type code inside.
//
// Plain functions without state; any thread may call them on objects it owns.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_ADDRESSLISTFORM_H
#define ORVACOMMON_CONTROLPOINTS_SETS_ADDRESSLISTFORM_H

#include "controlpoints/ControlPointAddress.h"
#include "support/ZorbelSupport.h"
#include "util/Queue.h"

namespace orvacommon {

class IControlPointAddressSet;

/** Bytes of the count in front of the addresses. */
constexpr zorbel::uint32 kAddressListCountSize = 4;

/** Bytes of the form for a set of numAddresses addresses (4 + 16 per address). */
inline zorbel::uint32 GetAddressListFlattenedSize(zorbel::uint32 numAddresses) {
  return kAddressListCountSize + ControlPointAddress::kFlattenedSize * numAddresses;
}

/** Writes set's addresses in iteration order into out, which holds at least
 *  GetAddressListFlattenedSize(set.GetSize()) bytes; never more than GetSize() addresses are
 *  written. When the set gives no iterator, nothing is written and its status returned ("Timed
 *  Out" for a set too large to iterate, "Out of Memory"). */
zorbel::status_t FlattenAddresses(const IControlPointAddressSet& set, zorbel::uint8* out);

/** Appends the addresses of one address list form to list. Fewer than 4 bytes: nothing appended,
 *  success. A count whose addresses do not fit in the bytes after it: "Bad Data", nothing
 *  appended. "Out of Memory" when the list cannot make room for all of them (nothing appended).
 *  Bytes after the last address are ignored. */
zorbel::status_t UnflattenAddresses(zorbel::Queue<ControlPointAddress>& list, const zorbel::uint8* data,
                                    zorbel::uint32 size);

}  // namespace orvacommon

#endif
