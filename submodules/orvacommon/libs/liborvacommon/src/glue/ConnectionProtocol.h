// The wire names and timings of the connection to one Zonegram system: the two TCP sessions'
// ports, the keep-alive exchange, and the three Messages that travel only between the connection
// thread and its owner ('cccc' connected, 'cccd' disconnected, 'ccce' for the automation session).
#ifndef ORVACOMMON_GLUE_CONNECTIONPROTOCOL_H
#define ORVACOMMON_GLUE_CONNECTIONPROTOCOL_H

#include "support/ZorbelSupport.h"

namespace orvacommon {

/** Base ports of processor index 0; every index adds kProcessorPortStride. */
constexpr zorbel::uint16 kControlPointSessionBasePort = 38002;
constexpr zorbel::uint16 kAutomationSessionBasePort = 38001;
constexpr zorbel::uint16 kPingCheckerBasePort = 37000;
/** The port the processor index of a 'cccc' destination is counted from. */
constexpr zorbel::int32 kProcessorIndexOriginPort = 38000;
constexpr zorbel::uint16 kProcessorPortStride = 100;

/** The keep-alive: '!Pc9' with bool "ccs_kip" true; the system answers '!Pr5' with the same. */
constexpr zorbel::uint32 kKeepAliveCode = zorbel::FourCC("!Pc9");
constexpr zorbel::uint32 kKeepAliveReplyCode = zorbel::FourCC("!Pr5");
constexpr char kKeepAliveField[] = "ccs_kip";

/** Session to owner: connected to "dst" (flattened IPAddressAndPort, 'IPaP'). */
constexpr zorbel::uint32 kConnectedCode = zorbel::FourCC("cccc");
constexpr char kConnectedDestinationField[] = "dst";
/** Session to owner: the connection was lost or could not be made. */
constexpr zorbel::uint32 kDisconnectedCode = zorbel::FourCC("cccd");
/** Owner to connection thread: the Message in "_w" is for the automation session. */
constexpr zorbel::uint32 kWrappedCommandCode = zorbel::FourCC("ccce");
constexpr char kWrappedCommandField[] = "_w";

/** Microseconds: reconnect delay after a loss, keep-alive after this long without input, the
 *  ping-check deadline, a pulse late by at least this much means the process was not scheduled,
 *  and the spacing of the system pulse. */
constexpr zorbel::uint64 kReconnectDelayMicros = 500000;
constexpr zorbel::uint64 kKeepAliveIntervalMicros = 1000000;
constexpr zorbel::uint64 kPingCheckDelayMicros = 2000000;
constexpr zorbel::uint64 kAppNapThresholdMicros = 1000000;
constexpr zorbel::uint64 kSystemPulseIntervalMicros = 50000;

/** The largest Message body a TCP session takes from the system. The system's own sessions take
 *  bodies of up to 16 MiB; a frame that claims more is refused before anything is allocated. */
constexpr zorbel::uint32 kMaxIncomingMessageBytes = 16 * 1024 * 1024;

/** The largest size a compressed body from the system may inflate to, by default: far above any
 *  honest Message, and a bound of its own beside kMaxIncomingMessageBytes, since a body of a
 *  megabyte may inflate to a gigabyte. */
constexpr zorbel::uint32 kDefaultMaxInflatedBytes = 64 * 1024 * 1024;

}  // namespace orvacommon

#endif
