// Packing and unpacking of the sets that control point requests and replies carry, so that the
// protocol code never touches a set's byte form:
//
//   what code   the request or reply code
//   "a"         one Message: the address set's archive (what code 'csi1'..'csi7', field "cpas")
//   "v"         one Message: the value set's archive (what code 'cvi1'..'cvi6', field "cpvs")
//   "flags"     one int32, present only when the flags word is not 0
//
// A receiver tells each set's kind by its archive's what code alone. The i-th value of "v" belongs
// to the i-th address of "a". Plain functions without state, used on the gateways' thread; the
// Message pool and the set factories lock internally.
//
//   TableAddressSet<ControlPointValue> addresses(&pending);
//   TableValueSet<ControlPointAddress> values(&pending);
//   zorbel::MessageRef request = CreateGatewayMessage(FourCC("qnt4"), &addresses, &values, 0);
#ifndef ORVACOMMON_UTIL_GATEWAYMESSAGEFUNCTIONS_H
#define ORVACOMMON_UTIL_GATEWAYMESSAGEFUNCTIONS_H

#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "message/Message.h"
#include "util/Hashtable.h"

namespace orvacommon {

/** Field names of the gateway Message layout. */
extern const char* const kGatewayAddressesField;  // "a"
extern const char* const kGatewayValuesField;     // "v"
extern const char* const kGatewayFlagsField;      // "flags"

/** A pooled Message with the what code, "a" when addresses is given, "v" when values is given and
 *  "flags" when flags is not 0. The sets are only read (they may live on the caller's stack).
 *  Null when the pool has no Message (reported here), when a set fails to archive itself or when
 *  a field cannot be added. */
zorbel::MessageRef CreateGatewayMessage(zorbel::uint32 what, const IControlPointAddressSet* addresses,
                                        const IControlPointValueSet* values, zorbel::uint32 flags);

/** Appends the set's archive (a pooled Message, as CreateGatewayMessage makes for "a" and "v") as
 *  one more item of the Message field fieldName. "Out of Memory" when no Message can be had (not
 *  reported here), the archive's or the field's failure otherwise. */
zorbel::status_t AddAddressSetArchive(zorbel::Message& msg, const char* fieldName, const IControlPointAddressSet& set);
zorbel::status_t AddValueSetArchive(zorbel::Message& msg, const char* fieldName, const IControlPointValueSet& set);

/** A pooled address set restored from the index-th Message item of fieldName (null: "a"). Null
 *  when the field is missing or holds no such Message, for an unknown type code (the factory logs
 *  it) or when the restore fails. */
ControlPointAddressSetRef GetAddressSetFromMessage(const zorbel::Message& msg, zorbel::uint32 index = 0,
                                                   const char* fieldName = nullptr);

/** The same for a value set (null field name: "v") through the value-set factory. */
ControlPointValueSetRef GetValueSetFromMessage(const zorbel::Message& msg, zorbel::uint32 index = 0,
                                               const char* fieldName = nullptr);

/** Walks addresses and values side by side and puts each (address, copy of value) pair into table,
 *  stopping when either runs out or after maxPairs pairs (1: the first pair only; 0: nothing, and
 *  neither set is touched). A repeated address keeps the place of its first put and the value of
 *  its last. An iterator refused by a set: its status, table unchanged; "Out of Memory" when the
 *  table cannot grow (the pairs put so far stay). */
zorbel::status_t PutAddressesAndValues(const IControlPointAddressSet& addresses, const IControlPointValueSet& values,
                                       zorbel::Hashtable<ControlPointAddress, ControlPointValue>& table,
                                       zorbel::uint32 maxPairs);

}  // namespace orvacommon

#endif
