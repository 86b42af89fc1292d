// aaxhost::CheckPrivateNetwork: the host's rule before it loads a plug-in library: the process
// must run in a private network namespace (no default route, no link but loopback and veth), the
// same rule the simulated system keeps. Any thread.
#ifndef AAXHOST_NETWORKSAFETY_H
#define AAXHOST_NETWORKSAFETY_H

#include <string>

namespace aaxhost {

/** True inside a private network namespace; false and a sentence on what was found otherwise. */
bool CheckPrivateNetwork(std::string& reason);

}  // namespace aaxhost

#endif
