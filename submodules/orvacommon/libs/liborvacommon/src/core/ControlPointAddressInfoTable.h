// The address facts table: the constant ControlPointAddressInfo of any control point address.
//
// The value gateways ask it for every subscription, request and write (is the value metered over
// multicast?), the callback-record factory for every new record (synP), callback records and the
// metering gateway for the normalizers (ValueCat, NumTokens). An address that the table does not
// know gets the unlisted-address record, whose ValueCat and NumTokens of 0 say that nothing is
// known.
//
// Any thread may call at any time. The records are built on first use and live until unload;
// after that a lookup takes no lock, allocates nothing and copies no record.
//
//   const ControlPointAddressInfo& info =
//       GetControlPointAddressInfo(ControlPointAddress(CPK_Input, CPK_Level, 3));
//   info.ValueCat;   // 12
//   info.NumTokens;  // 3
#ifndef ORVACOMMON_CORE_CONTROLPOINTADDRESSINFOTABLE_H
#define ORVACOMMON_CORE_CONTROLPOINTADDRESSINFOTABLE_H

#include "controlpoints/ControlPointAddress.h"
#include "core/ControlPointAddressInfo.h"

namespace orvacommon {

/** The facts of the address's kind; never fails. */
const ControlPointAddressInfo& GetControlPointAddressInfo(const ControlPointAddress& address);

/** The one record that every unlisted address answers. */
const ControlPointAddressInfo& GetUnlistedControlPointAddressInfo();

}  // namespace orvacommon

#endif
