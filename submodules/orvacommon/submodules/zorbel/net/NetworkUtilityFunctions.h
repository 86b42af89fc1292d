// The network utilities in one include: addresses and endpoints, the interface list, the socket
// functions and the multiplexer.
#ifndef ZORBEL_NET_NETWORKUTILITYFUNCTIONS_H
#define ZORBEL_NET_NETWORKUTILITYFUNCTIONS_H

#include "net/IPAddress.h"
#include "net/NetworkInterfaceInfo.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"

#endif
