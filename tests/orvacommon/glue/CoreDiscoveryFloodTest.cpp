// Discovery under a flood of forged replies: a host on the show network answers the module's ping
// with 5,000 replies of 5,000 made-up systems from 16 sender ports. The module must know no more
// systems than its bound, tell its owner of each at most once, warn once, and take a new system
// again once the forged ones have expired.
//
// Multicast stays inside a namespace of the test's own: the forked child moves into a fresh
// network namespace, where lo carries the discovery group (a local route for ff00::/8) and the
// module's interface probe names lo as its one interface.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DiscoveryTestSupport.h"
#include "support/NetworkNamespaceFixture.h"
#include "zorbel/message/LogCapture.h"

using namespace discoverytest;
using orvacommon::CoreDiscoveryModule;
using testsupport::NetworkNamespaceFixture;

namespace {

// A record lives three intervals after its reply: the whole flood must arrive within that time,
// also on a loaded machine, or its first systems would expire (and make room) while it lasts.
constexpr uint64 kInterval = 1000000;
constexpr int kForgedSystems = 5000;
constexpr int kSenders = 16;
constexpr int kRepliesPerPause = 32;  // a pause then lets the module read, so that most arrive
constexpr uint16 kDiscoveryPort = 36000;
constexpr char kDiscoveryGroup[] = "ff12::bead:cede:deed:feed";
constexpr char kBoundWarning[] = "ignoring replies of further systems until some expire";

enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kNoForger = 10,
  kNoPing,
  kTooManyKnown,
  kBoundNotReached,
  kToldTooOften,
  kNotWarnedOnce,
  kNotForgotten,
  kLatecomerIgnored,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kNoForger: return "the forging sockets could not be made";
    case kNoPing: return "the forger heard no ping from the module";
    case kTooManyKnown: return "the module knew more systems than its bound";
    case kBoundNotReached: return "the flood did not fill the bound (too few forged replies arrived)";
    case kToldTooOften: return "the owner was told of the forged systems more often than once each";
    case kNotWarnedOnce: return "the bound was not warned about exactly once";
    case kNotForgotten: return "the forged systems were not reported gone once they expired";
    case kLatecomerIgnored: return "a new system was ignored after the forged ones had expired";
    default: return "unexpected exit";
  }
}

uint64 SteadyMicros() {
  return uint64(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

/** A discovery reply of one module as bytes on the wire. */
std::vector<uint8> ReplyBytes(int32 serialNumber, const std::string& systemName) {
  const ConstMessageRef reply = MakeReply(serialNumber, systemName.c_str(), "forged");
  const ByteBufferRef bytes = FlattenToByteBuffer(*reply());
  return bytes() ? std::vector<uint8>(bytes()->GetBuffer(), bytes()->GetBuffer() + bytes()->GetNumBytes())
                 : std::vector<uint8>();
}

/** The hostile host: hears the ping on the discovery group and answers from many ports. */
class Forger {
 public:
  ~Forger() {
    for (int fd : mSenders) close(fd);
    if (mListener >= 0) close(mListener);
  }

  bool Open(unsigned interfaceIndex) {
    mListener = socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 any = {};
    any.sin6_family = AF_INET6;
    any.sin6_port = htons(kDiscoveryPort);
    ipv6_mreq join = {};
    join.ipv6mr_interface = interfaceIndex;
    if ((mListener < 0) || (bind(mListener, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) ||
        (inet_pton(AF_INET6, kDiscoveryGroup, &join.ipv6mr_multiaddr) != 1) ||
        (setsockopt(mListener, IPPROTO_IPV6, IPV6_JOIN_GROUP, &join, sizeof(join)) != 0))
      return false;
    for (int i = 0; i < kSenders; i++) {
      const int fd = socket(AF_INET6, SOCK_DGRAM, 0);
      if (fd < 0) return false;
      mSenders.push_back(fd);
    }
    return true;
  }

  /** Waits for the module's ping and keeps its sender, where the replies go. */
  bool HearPing(int timeoutMillis) {
    pollfd p = {mListener, POLLIN, 0};
    if (poll(&p, 1, timeoutMillis) != 1) return false;
    uint8 buffer[4096];
    socklen_t length = sizeof(mModule);
    return recvfrom(mListener, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&mModule), &length) > 0;
  }

  /** One reply of one module of systemName, from the sender port that serialNumber picks. */
  void Reply(int32 serialNumber, const std::string& systemName) {
    const std::vector<uint8> bytes = ReplyBytes(serialNumber, systemName);
    (void)sendto(mSenders[size_t(serialNumber) % mSenders.size()], bytes.data(), bytes.size(), 0,
                 reinterpret_cast<const sockaddr*>(&mModule), sizeof(mModule));
  }

 private:
  int mListener = -1;
  std::vector<int> mSenders;
  sockaddr_in6 mModule = {};
};

/** Counts what the owner hears: systems found (or changed) and systems gone. */
class CountingTarget : public orvacommon::IDiscoveryNotificationTarget {
 public:
  explicit CountingTarget(CoreDiscoveryModule* module) : orvacommon::IDiscoveryNotificationTarget(module) {}
  void DiscoveryUpdate(const String&, const ConstMessageRef& info) override { (info() ? found : gone)++; }
  int found = 0;
  int gone = 0;
};

/** Dispatches the module's callbacks until done() holds or timeoutMicros pass; false on timeout. */
template <class Done>
bool DispatchUntil(TestCallbackMechanism& mechanism, uint64 timeoutMicros, Done done) {
  const uint64 deadline = SteadyMicros() + timeoutMicros;
  while (!done()) {
    const uint64 now = SteadyMicros();
    if (now >= deadline) return false;
    (void)mechanism.WaitAndDispatch(std::min<uint64>(deadline - now, 50000));
  }
  return true;
}

int RunFlood(const NetworkNamespaceFixture& ns) {
  if (!ns.Ip({"link set lo up", "-6 route add local ff00::/8 dev lo table local"}))
    return NetworkNamespaceFixture::kLinkSetupFailed;
  const unsigned lo = if_nametoindex("lo");
  Forger forger;
  if ((lo == 0) || !forger.Open(lo)) return kNoForger;

  testsupport::LogCapture capture;
  FakeInterfaceProbe probe;
  probe.indices = {lo};
  TestCallbackMechanism mechanism;
  int result = kChildOK;
  {
    CoreDiscoveryModule module(&mechanism, &probe);
    CountingTarget target(&module);
    if (module.Start(kInterval).IsError() || !forger.HearPing(5000)) return kNoPing;

    // The owner keeps dispatching while the flood arrives, as the message thread would.
    std::atomic<bool> flooded(false);
    std::thread flood([&forger, &flooded]() {
      for (int i = 0; i < kForgedSystems; i++) {
        forger.Reply(i, "Forged " + std::to_string(i));
        if ((i % kRepliesPerPause) == kRepliesPerPause - 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      flooded = true;
    });
    const uint64 bound = module.GetMaxKnownSystems();
    (void)DispatchUntil(mechanism, 20000000, [&flooded]() { return flooded.load(); });
    flood.join();
    // Whatever is still on its way arrives within a few loop passes.
    (void)DispatchUntil(mechanism, 300000, []() { return false; });

    const uint64 known = module.GetKnownSystems().GetCount();
    if (known > bound) {
      result = kTooManyKnown;
    } else if (known < bound) {
      result = kBoundNotReached;
    } else if (uint64(target.found) != bound) {
      result = kToldTooOften;
    } else if (!DispatchUntil(mechanism, 10000000, [&module]() { return module.GetKnownSystems().IsEmpty(); }) ||
               (uint64(target.gone) != bound)) {
      result = kNotForgotten;
    } else {
      forger.Reply(kForgedSystems, "Latecomer");
      if (!DispatchUntil(mechanism, 5000000, [&module]() { return module.GetKnownSystems().ContainsKey("Latecomer"); }))
        result = kLatecomerIgnored;
    }
    target.SetDiscoveryModule(nullptr);
  }  // the discovery thread has ended: its log lines are all in

  if (result != kChildOK) return result;
  int warnings = 0;
  for (const std::string& line : capture.Lines()) warnings += (line.find(kBoundWarning) != std::string::npos);
  return (warnings == 1) ? kChildOK : kNotWarnedOnce;
}

TEST(CoreDiscoveryFlood, FiveThousandForgedSystemsLeaveTheBoundKnownAndTheOwnerToldOnceEach) {
  NetworkNamespaceFixture::Run(60, RunFlood, DescribeChildResult);
}

}  // namespace
