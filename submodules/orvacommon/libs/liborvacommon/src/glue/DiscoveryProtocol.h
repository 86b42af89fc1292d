// The wire names of multicast discovery: what codes and field names of the ping, the replies and
// the information Message that the module's targets receive. Every datagram in either direction is
// one flattened Message without framing, sent to the discovery group on port 36000
// (util/CoreNetworkUtilityFunctions.h).
#ifndef ORVACOMMON_GLUE_DISCOVERYPROTOCOL_H
#define ORVACOMMON_GLUE_DISCOVERYPROTOCOL_H

#include "support/ZorbelSupport.h"

namespace orvacommon {

/** The ping, sent once per query interval: int32 "dtype" = kDiscoveryPingType. */
constexpr zorbel::uint32 kDiscoveryPingCode = zorbel::FourCC("!Pc9");
constexpr char kDiscoveryPingTypeField[] = "dtype";
constexpr zorbel::int32 kDiscoveryPingType = 1;

/** A module's reply: counts only with an int32 "sernum"; grouped into systems by "systemname". */
constexpr zorbel::uint32 kDiscoveryReplyCode = zorbel::FourCC("!Pr5");
constexpr char kDiscoveryReplySerialNumberField[] = "sernum";
constexpr char kDiscoveryReplySystemNameField[] = "systemname";
/** The module's own name, as the plug-in's system list shows it. */
constexpr char kDiscoveryReplyModuleNameField[] = "mlname";
/** Added on receipt: the sender's address and port as text. */
constexpr char kDiscoveryReplySourceField[] = "source";

/** The information Message of one system (what code 0): one reply per module. */
constexpr char kDiscoveryModuleInfoField[] = "modinfo";

}  // namespace orvacommon

#endif
