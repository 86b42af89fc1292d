// Discovery end to end: the module, on its own thread, finds the simulated system across a veth
// pair, follows its rename, hears it go quiet, restarts, and passes on sleep and wake.
//
// Multicast must stay inside namespaces of the test's own: the forked child (the plug-in's side)
// moves into a fresh network namespace and forks the system's side, which moves into another one;
// the veth pair joins the two. The parent only reads the child's exit code and the time it measured
// from the system's first reply to the target's notification.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "DiscoveryTestSupport.h"
#include "Simulator.h"
#include "glue/SharedCoreDiscovery.h"
#include "net/SocketFunctions.h"
#include "support/NetworkNamespaceFixture.h"
#include "system/DetectNetworkConfigChangesThread.h"

using namespace discoverytest;
using orvacommon::CoreDiscoveryModule;
using testsupport::NetworkNamespaceFixture;

namespace {

constexpr uint64 kInterval = 500000;
constexpr uint64 kEventWait = 6000000;  // the longest wait for an awaited notice (gone takes about 2 s)
constexpr char kSystemAddress[] = "fd5a::2";
constexpr uint16 kControlPointPort = 38002;

enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kSystemSideFailed = 10,
  kNotFound,
  kRestartKeptSystems,
  kNotFoundAfterRestart,
  kNoSleep,
  kNoWake,
  kCannotConnect,
  kRenameNotFollowed,
  kGoneNotReported,
  kNotShared,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kSystemSideFailed: return "the simulated system could not be set up in its namespace";
    case kNotFound: return "the system was not reported found (exactly once, with its module)";
    case kRestartKeptSystems: return "Start kept the known systems, or told the target about forgetting them";
    case kNotFoundAfterRestart: return "after Start the system did not come again as an ordinary update";
    case kNoSleep: return "the sleep notice did not reach the target";
    case kNoWake: return "the wake notice did not reach the target";
    case kCannotConnect: return "could not connect to the simulated system to trigger its actions";
    case kRenameNotFollowed: return "the rename was not reported as the old name gone and the new one found";
    case kGoneNotReported: return "the system that went quiet was not reported gone";
    case kNotShared:
      return "a second module did not share the first one's thread, hear the known system at once, or keep it "
             "while the first restarted";
    default: return "unexpected exit";
  }
}

uint64 SteadyMicros() {
  return uint64(std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
}

bool ReadAll(int fd, void* buffer, size_t size) {
  return read(fd, buffer, size) == ssize_t(size);
}
bool WriteAll(int fd, const void* bytes, size_t size) { return write(fd, bytes, size) == ssize_t(size); }

struct Pipe {
  Pipe() { ok = (pipe(fds) == 0); }
  int ReadEnd() const { return fds[0]; }
  int WriteEnd() const { return fds[1]; }
  int fds[2] = {-1, -1};
  bool ok = false;
};

/** The system's side, in the grandchild: a namespace of its own, the veth end zglb once the child
 *  moved it in, and the simulator answering discovery there. The first connection to its control
 *  point port renames it, the second switches its discovery answers off. */
int RunSystemSide(const NetworkNamespaceFixture& ns, const Pipe& control, const Pipe& linkMoved, const Pipe& firstReply,
                  const Pipe& stop) {
  alarm(30);
  const char failed = 'F', ready = 'S', unshared = 'u';
  if ((unshare(CLONE_NEWNET) != 0) ||
      !NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/all/accept_dad", "0") ||
      !NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/default/accept_dad", "0")) {
    (void)WriteAll(control.WriteEnd(), &failed, 1);
    return 1;
  }
  (void)WriteAll(control.WriteEnd(), &unshared, 1);
  char moved = 0;
  if (!ReadAll(linkMoved.ReadEnd(), &moved, 1) ||
      !ns.Ip({"link set lo up", "addr add fd5a::2/64 dev zglb nodad", "link set zglb up"}) ||
      // The link is up once the child has brought its end up too; until then the interface choice
      // of multicast leaves zglb out and there is nothing to answer discovery on.
      !NetworkNamespaceFixture::AwaitLinkLocalAddresses({if_nametoindex("zglb")})) {
    (void)WriteAll(control.WriteEnd(), &failed, 1);
    return 1;
  }

  zonegramsim::Scenario scenario;
  scenario.systemName = "Stage";
  scenario.discovery = true;
  scenario.bindAny = true;
  scenario.clockPushMicros = 0;
  (void)scenario.interfaces.AddTail("zglb");
  zonegramsim::ScenarioModule module;
  module.serialNumber = 1001;
  module.moduleName = "Core A";
  (void)scenario.modules.AddTail(module);
  zonegramsim::ScenarioAction rename;
  rename.kind = zonegramsim::ScenarioAction::kRename;
  rename.text = "Balcony";
  rename.triggerChannel = zonegramsim::kControlPointChannel;
  rename.triggerCount = 1;
  zonegramsim::ScenarioAction quiet = rename;
  quiet.kind = zonegramsim::ScenarioAction::kAnswerDiscovery;
  quiet.enabled = false;
  quiet.text = "";
  quiet.triggerCount = 2;
  (void)scenario.actions.AddTail(rename);
  (void)scenario.actions.AddTail(quiet);

  zonegramsim::Simulator sim(scenario);
  std::atomic<bool> replied(false);
  sim.GetLog().SetFile(nullptr);
  sim.GetLog().SetObserver([&](const String& line) {
    // The line is made as the reply is queued, just before it is written.
    if (!replied.load() && (strstr(line.GetChars(), " send disc ") != nullptr)) {
      replied = true;
      const uint64 at = SteadyMicros();
      (void)WriteAll(firstReply.WriteEnd(), &at, sizeof(at));
    }
  });
  String error;
  if (sim.Setup(error).IsError()) {
    fprintf(stderr, "simulated system: %s\n", error.GetChars());
    (void)WriteAll(control.WriteEnd(), &failed, 1);
    return 1;
  }
  std::thread loop([&sim]() { (void)sim.Run(); });
  (void)WriteAll(control.WriteEnd(), &ready, 1);

  char ignored;
  (void)read(stop.ReadEnd(), &ignored, 1);  // until the child closes its end (or ends)
  sim.RequestStop();
  loop.join();
  return 0;
}

/** Dispatches the module's callbacks until the target heard exactly `expected` (words separated by
 *  spaces); false when it heard anything else or nothing more within kEventWait. */
bool Await(TestCallbackMechanism& mechanism, RecordingTarget& target, const std::string& expected) {
  const uint64 deadline = SteadyMicros() + kEventWait;
  while (true) {
    const std::string heard = [&target]() {
      std::string all;
      for (const std::string& w : target.words) all += (all.empty() ? "" : " ") + w;
      return all;
    }();
    if (heard == expected) {
      target.words.clear();
      return true;
    }
    if ((expected.compare(0, heard.size(), heard) != 0) || (SteadyMicros() >= deadline)) {
      fprintf(stderr, "expected [%s], heard [%s]\n", expected.c_str(), heard.c_str());
      return false;
    }
    (void)mechanism.WaitAndDispatch(deadline - SteadyMicros());
  }
}

/** The plug-in's side, in the child. */
int RunEndToEnd(const NetworkNamespaceFixture& ns, int resultFd) {
  if (!NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/all/accept_dad", "0") ||
      !NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/default/accept_dad", "0") ||
      !ns.Ip("link set lo up") || !ns.AddVethPair("zgla", "zglb"))
    return NetworkNamespaceFixture::kLinkSetupFailed;

  Pipe control, linkMoved, firstReply, stop;
  if (!control.ok || !linkMoved.ok || !firstReply.ok || !stop.ok) return NetworkNamespaceFixture::kLinkSetupFailed;
  fflush(nullptr);
  const pid_t systemSide = fork();
  if (systemSide < 0) return NetworkNamespaceFixture::kLinkSetupFailed;
  if (systemSide == 0) {
    close(stop.WriteEnd());
    _exit(RunSystemSide(ns, control, linkMoved, firstReply, stop));
  }
  close(stop.ReadEnd());
  struct Reaper {  // the system's side stops once its stop pipe closes
    int stopFd;
    pid_t pid;
    ~Reaper() {
      close(stopFd);
      (void)waitpid(pid, nullptr, 0);
    }
  } reaper{stop.WriteEnd(), systemSide};

  char state = 0;
  char command[64];
  snprintf(command, sizeof(command), "link set zglb netns %d", int(systemSide));
  const char moved = 'm';
  if (!ReadAll(control.ReadEnd(), &state, 1) || (state != 'u') || !ns.Ip(command) ||
      !WriteAll(linkMoved.WriteEnd(), &moved, 1) || !ns.Ip({"addr add fd5a::1/64 dev zgla nodad", "link set zgla up"}))
    return NetworkNamespaceFixture::kLinkSetupFailed;
  if (!ReadAll(control.ReadEnd(), &state, 1) || (state != 'S')) return kSystemSideFailed;
  if (!NetworkNamespaceFixture::AwaitLinkLocalAddresses({if_nametoindex("zgla")}))
    return NetworkNamespaceFixture::kLinkSetupFailed;

  TestCallbackMechanism mechanism;
  CoreDiscoveryModule module(&mechanism);
  RecordingTarget target(&module);
  uint64 firstNotice = 0;
  target.onCall = [&firstNotice](const std::string&) {
    if (firstNotice == 0) firstNotice = SteadyMicros();
  };

  const std::string found = "Stage{1001:Core A}";
  if (module.Start(kInterval).IsError() || !Await(mechanism, target, found)) return kNotFound;
  uint64 firstReplyAt = 0;
  if (!ReadAll(firstReply.ReadEnd(), &firstReplyAt, sizeof(firstReplyAt))) return kNotFound;
  const uint64 latency = firstNotice - firstReplyAt;

  // A second instance's module shares the thread: it hears the known system at once, well before
  // the thread's next query could have found it.
  auto second = std::make_unique<CoreDiscoveryModule>(&mechanism);
  RecordingTarget secondTarget(second.get());
  const uint64 secondStarted = SteadyMicros();
  if (second->Start(kInterval).IsError() || orvacommon::SharedCoreDiscovery::GetNumThreads() != 1 ||
      !Await(mechanism, secondTarget, found) || SteadyMicros() - secondStarted > kInterval / 2)
    return kNotShared;

  // A restart forgets what was known without a word to the target, and finds it again; the other
  // module, whose thread it was, hears nothing of it.
  if (module.Start(kInterval).IsError() || module.GetKnownSystems().HasItems()) return kRestartKeptSystems;
  if (!Await(mechanism, target, found)) return kNotFoundAfterRestart;
  if (!secondTarget.words.empty() || orvacommon::SharedCoreDiscovery::GetNumThreads() != 1) return kNotShared;

  if (zorbel::DetectNetworkConfigChangesThread::InjectPowerEvent(zorbel::POWER_EVENT_SUSPEND).IsError() ||
      !Await(mechanism, target, "sleep"))
    return kNoSleep;
  if (zorbel::DetectNetworkConfigChangesThread::InjectPowerEvent(zorbel::POWER_EVENT_RESUME_AUTOMATIC).IsError() ||
      !Await(mechanism, target, "wake"))
    return kNoWake;

  const ConstSocketRef renames = zorbel::Connect(ParseIPAddress(kSystemAddress), kControlPointPort);
  if (renames() == nullptr) return kCannotConnect;
  if (!Await(mechanism, target, "Stage- Balcony{1001:Core A}")) return kRenameNotFollowed;
  if (!Await(mechanism, secondTarget, "sleep wake Stage- Balcony{1001:Core A}")) return kNotShared;
  secondTarget.SetDiscoveryModule(nullptr);
  second.reset();  // the first module's discovery goes on without it

  const ConstSocketRef quiets = zorbel::Connect(ParseIPAddress(kSystemAddress), kControlPointPort);
  if (quiets() == nullptr) return kCannotConnect;
  if (!Await(mechanism, target, "Balcony-")) return kGoneNotReported;

  target.SetDiscoveryModule(nullptr);
  (void)WriteAll(resultFd, &latency, sizeof(latency));
  return kChildOK;
}

TEST(CoreDiscoveryEndToEnd, FindsFollowsAndLosesTheSimulatedSystemAcrossAVethPair) {
  Pipe result;
  ASSERT_TRUE(result.ok);
  NetworkNamespaceFixture::Run(
      40, [&result](const NetworkNamespaceFixture& ns) { return RunEndToEnd(ns, result.WriteEnd()); },
      DescribeChildResult);
  close(result.WriteEnd());
  uint64 latency = 0;
  if (ReadAll(result.ReadEnd(), &latency, sizeof(latency))) {
    printf("first reply to the target's notification: %llu us (target: under 50000 us)\n",
           (unsigned long long)latency);
    RecordProperty("first_reply_to_notification_us", std::to_string(latency));
  }
  close(result.ReadEnd());
}

}  // namespace
