// zorbel::INetworkConfigChangesTarget: what a session or an accept factory implements to hear of
// changed network interfaces and of the computer going to sleep and waking up.
//
// A DetectNetworkConfigChangesSession in the same server finds every session and factory that
// implements it and calls them on the server's thread, with no lock held.
#ifndef ZORBEL_SYSTEM_INETWORKCONFIGCHANGESTARGET_H
#define ZORBEL_SYSTEM_INETWORKCONFIGCHANGESTARGET_H

#include "support/Void.h"
#include "util/Hashtable.h"
#include "util/String.h"

namespace zorbel {

class INetworkConfigChangesTarget {
 public:
  virtual ~INetworkConfigChangesTarget() {}

  /** The interfaces whose configuration changed, by name; an empty table means that any or all
   *  interfaces may have changed. Comes 5 seconds after the last of a burst of changes. */
  virtual void NetworkInterfacesChanged(const Hashtable<String, Void>& interfaceNames) = 0;

  /** The computer is about to sleep. */
  virtual void ComputerIsAboutToSleep() = 0;

  /** The computer just woke up. */
  virtual void ComputerJustWokeUp() = 0;
};

}  // namespace zorbel

#endif
