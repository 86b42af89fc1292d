// The network utilities' process-wide tables: the recorded local address with its mutex
// (NetworkInterfaceInfo) and the table of registered host-name resolvers with its mutex
// (IPAddress). Each lives inside its own accessor; this makes both at library load, in their place
// among the process-wide objects (system/ProcessWideObjects.cpp), so that they are destroyed at
// unload in the reverse order rather than whenever the networking code first ran.
#ifndef ZORBEL_NET_NETWORKUTILITYTABLES_H
#define ZORBEL_NET_NETWORKUTILITYTABLES_H

namespace zorbel {

/** Makes both tables (once; later calls do nothing). Library load only. */
void MakeNetworkUtilityTables();

/** The halves, one in each table's own file. */
void MakeRecordedLocalAddressTable();
void MakeHostNameResolverTable();

inline void MakeNetworkUtilityTables() {
  MakeRecordedLocalAddressTable();
  MakeHostNameResolverTable();
}

}  // namespace zorbel

#endif
