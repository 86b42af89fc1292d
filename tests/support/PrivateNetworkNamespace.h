// testsupport::EnterPrivateNetworkNamespace: moves the whole calling process into a network
// namespace of its own, with lo up, so that a test or benchmark program can listen on fixed ports
// of [::1] (the simulated system's standard ones) without meeting any other program of the machine,
// and nothing it sends can leave the machine. Call it first in main, before any thread starts.
#ifndef TESTSUPPORT_PRIVATENETWORKNAMESPACE_H
#define TESTSUPPORT_PRIVATENETWORKNAMESPACE_H

namespace testsupport {

/** True once the process is in its own namespace with lo up; false where that is refused (not
 *  root), and then the process stays where it was. */
bool EnterPrivateNetworkNamespace();

/** In the private namespace: routes multicast over lo, which a fresh namespace's lo does not do,
 *  so that discovery reaches the namespace's own sockets. Whether the route is there. */
bool RouteMulticastOverLoopback();

}  // namespace testsupport

#endif
