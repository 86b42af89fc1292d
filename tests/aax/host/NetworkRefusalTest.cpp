// The host's refusal to load a plug-in outside a private network namespace, shown in a namespace
// of the test's own that gets a default route (as the machine's own namespace has): no library is
// loaded there, and the reason names the route.
#include "HostTestSupport.h"
#include "PlugInLibrary.h"
#include "support/NetworkNamespaceFixture.h"

namespace {

using testsupport::NetworkNamespaceFixture;

enum : int { kLoadedInPrivate = 1, kRefusedInPrivate, kLoadedWithRoute, kWrongReason };

const char* Describe(int code) {
  switch (code) {
    case kRefusedInPrivate: return "the library was refused in a private namespace";
    case kLoadedWithRoute: return "the library was loaded in a namespace with a default route";
    case kWrongReason: return "the refusal did not name the default route";
    default: return "unknown";
  }
}

TEST(NetworkRefusal, NoLibraryLoadsInANamespaceWithADefaultRoute) {
  NetworkNamespaceFixture::Run(
      20,
      [](const NetworkNamespaceFixture& ns) {
        if (!ns.AddLinkedVethPair("zglhosta", "zglhostb")) return int(NetworkNamespaceFixture::kLinkSetupFailed);
        std::string error;
        {
          aaxhost::PlugInLibrary library;
          if (!library.Load(AAX_FAKE_PLUGIN_PATH, error)) return int(kRefusedInPrivate);
        }
        if (!ns.Ip("route add default dev zglhosta"))
          return int(NetworkNamespaceFixture::kLinkSetupFailed);
        aaxhost::PlugInLibrary library;
        if (library.Load(AAX_FAKE_PLUGIN_PATH, error)) return int(kLoadedWithRoute);
        if (error.find("default route") == std::string::npos) return int(kWrongReason);
        return int(NetworkNamespaceFixture::kChildOK);
      },
      Describe);
}

}  // namespace
