// The simulator's listening TCP sockets: the platform layer under ListenSession.
//
// They allow address reuse, so that the simulator restarts on its standard ports at once, and a
// listener that was closed (to refuse sessions) opens again on the same port, while connections of
// the port are still closing. The networking library's accepting sockets do not, and a socket
// option must be set before the bind.
#ifndef ZONEGRAMSIM_LISTENINGSOCKET_H
#define ZONEGRAMSIM_LISTENINGSOCKET_H

#include "net/IPAddress.h"
#include "util/Socket.h"

namespace zonegramsim {

/** A non-blocking, dual-stack listening socket on address (invalid: every address) and port (0: any
 *  free port, then written to port); null on failure. */
zorbel::ConstSocketRef CreateListeningSocket(const zorbel::IPAddress& address, zorbel::uint16& port);

}  // namespace zonegramsim

#endif
