// The rule that keeps the simulator's multicast and non-loopback traffic off real networks: it may
// join a group or listen beyond loopback only inside a private network namespace, one that has no
// default route and no link but loopback and veth pairs (as `unshare -n` or `ip netns` with veth
// links makes). Traffic there cannot leave the machine.
#ifndef ZONEGRAMSIM_NETWORKSAFETYCHECK_H
#define ZONEGRAMSIM_NETWORKSAFETYCHECK_H

#include "HostNetworkFacts.h"

namespace zonegramsim {

/** The failure of the check. */
extern const zorbel::status_t kNotInPrivateNamespace;

/** kOK inside a private namespace. Otherwise kNotInPrivateNamespace (also when the facts cannot be
 *  read: then nothing is known to be safe) and the reason, a sentence naming what was found, in
 *  retReason. */
zorbel::status_t CheckPrivateNetworkNamespace(IHostNetworkFacts& facts, zorbel::String& retReason);

}  // namespace zonegramsim

#endif
