/*
 * Answers from the host's real network interfaces where a lookup sends its queries and which
 * addresses are local, through one stateless object shared by the process.
 */
#include "repdb/IServiceDiscoveryNetwork.h"

#include "net/NetworkInterfaceInfo.h"
#include "util/CoreNetworkUtilityFunctions.h"

namespace orvacommon {

namespace {

class HostServiceDiscoveryNetwork : public IServiceDiscoveryNetwork {
 public:
  zorbel::status_t GetQueryDestinations(zorbel::Queue<zorbel::IPAddressAndPort>& out) override {
    return GetDiscoveryQueryDestinations(out);
  }

  zorbel::status_t GetLocalAddresses(zorbel::Queue<zorbel::IPAddress>& out) override {
    zorbel::Queue<zorbel::NetworkInterfaceInfo> infos;
    const zorbel::GNIIFlags everyKind(zorbel::GNII_INCLUDE_IPV4, zorbel::GNII_INCLUDE_IPV6, zorbel::GNII_INCLUDE_LOOPBACK,
                                      zorbel::GNII_INCLUDE_NON_LOOPBACK, zorbel::GNII_INCLUDE_ENABLED);
    ZRETURN_ON_ERROR(zorbel::GetNetworkInterfaceInfos(infos, everyKind));
    // A failed append returns at once; the addresses added before it stay in out.
    for (zorbel::uint32 i = 0; i < infos.GetNumItems(); i++) ZRETURN_ON_ERROR(out.AddTail(infos[i].GetLocalAddress()));
    return zorbel::kOK;
  }
};

}  // namespace

IServiceDiscoveryNetwork& GetHostServiceDiscoveryNetwork() {
  // Built on the first call. C++ guards that initialization, so several threads may make the first
  // call together.
  static HostServiceDiscoveryNetwork sHost;
  return sHost;
}

}  // namespace orvacommon
