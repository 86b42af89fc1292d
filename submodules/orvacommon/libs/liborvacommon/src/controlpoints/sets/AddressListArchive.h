// The addresses of any address set kept in a Message as plain address lists: the raw-data field
// "a_n", one item per saved set, each in the address list form (AddressListForm.h). Unlike the
// set archive ("cpas" plus a type code) it records no set kind, so it reads back into a plain
// list of addresses whatever set wrote it; archives that store table keys use it.
//
// Plain functions without state; any thread may call them on objects it owns.
//
//   ZRETURN_ON_ERROR(SaveAddressSetToArchive(keys, archive));
//   zorbel::Queue<ControlPointAddress> restored;
//   ZRETURN_ON_ERROR(RestoreAddressesFromArchive(restored, archive));
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_ADDRESSLISTARCHIVE_H
#define ORVACOMMON_CONTROLPOINTS_SETS_ADDRESSLISTARCHIVE_H

#include "controlpoints/ControlPointAddress.h"
#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "util/Queue.h"

namespace orvacommon {

class IControlPointAddressSet;

/** Adds set's addresses, in iteration order, as one more item of "a_n". When the set gives no
 *  iterator ("Timed Out" for one too large to iterate, "Out of Memory") or no buffer can be had
 *  ("Out of Memory", logged), the archive is unchanged and that status returned. */
zorbel::status_t SaveAddressSetToArchive(const IControlPointAddressSet& set, zorbel::Message& archive);

/** Appends the addresses of every "a_n" item, first item first, to list. No "a_n" (or a field of
 *  another type) appends nothing and succeeds; items under 4 bytes are skipped. An item whose
 *  count does not fit its bytes stops the reading with "Bad Data", a list that cannot grow with
 *  "Out of Memory"; the addresses of the items before it stay appended. */
zorbel::status_t RestoreAddressesFromArchive(zorbel::Queue<ControlPointAddress>& list, const zorbel::Message& archive);

}  // namespace orvacommon

#endif
