// How long the stacks take to see a simulated system die, and to be subscribed again when it
// returns: the system's process killed, and a silent drop (the link to it taken down). The system
// runs in a namespace of its own behind a veth pair; the measured times are printed and recorded
// as test properties (figures to read, not bounds: the test asserts that both were seen).
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "ConnectionTestSupport.h"
#include "Simulator.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "glue/CoreConnectionModule.h"
#include "support/NetworkNamespaceFixture.h"
#include "system/SetupSystem.h"

using namespace orvacommon;
using namespace connectiontest;
using testsupport::NetworkNamespaceFixture;
using zorbel::int64;
using zorbel::uint64;

namespace {

const ControlPointAddress kPosition(CPK_MatrixRow, CPK_Position, 0);
constexpr char kSystemAddress[] = "fd5b::2";
/** How long a silent drop is watched before the measurement gives up. */
constexpr uint64 kSilentDropWatch = 15000000;

enum : int {
  kSystemSideFailed = 1,
  kNotConnected,
  kKillNotSeen,
  kNotResubscribed,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kSystemSideFailed: return "the simulated system could not be set up in its namespace";
    case kNotConnected: return "the module did not connect to the simulated system";
    case kKillNotSeen: return "the stacks did not see the killed system go within 5 s";
    case kNotResubscribed: return "the stacks were not subscribed again within 5 s of the system's return";
    default: return "unexpected exit";
  }
}

uint64 SteadyMicros() {
  return uint64(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

struct Pipe {
  Pipe() { ok = (pipe(fds) == 0); }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  int fds[2] = {-1, -1};
  bool ok = false;
};

/** The system's side in a process of its own: a fresh namespace, the veth end once it was moved
 *  in, and the simulator on every address there. Runs until it is killed. */
[[noreturn]] void RunSystemSide(const NetworkNamespaceFixture& ns, const char* link, int control, int moved) {
  alarm(60);
  char c = 'F';
  if ((unshare(CLONE_NEWNET) != 0) ||
      !NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/all/accept_dad", "0") ||
      !NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/default/accept_dad", "0"))
    _exit(write(control, &c, 1) == 1 ? 1 : 1);
  c = 'u';
  (void)write(control, &c, 1);
  char addCommand[64], upCommand[64];
  snprintf(addCommand, sizeof(addCommand), "addr add %s/64 dev %s nodad", kSystemAddress, link);
  snprintf(upCommand, sizeof(upCommand), "link set %s up", link);
  if ((read(moved, &c, 1) != 1) || !ns.Ip({"link set lo up", addCommand, upCommand})) {
    c = 'F';
    (void)write(control, &c, 1);
    _exit(1);
  }
  zonegramsim::Scenario scenario;
  scenario.bindAny = true;
  scenario.clockPushMicros = 0;
  zonegramsim::ScenarioValue v;
  v.address = kPosition;
  v.value.SetPoint(zorbel::Point(0.25f, -0.5f));
  (void)scenario.values.AddTail(v);
  zonegramsim::Simulator sim(scenario);
  sim.GetLog().SetFile(nullptr);
  zorbel::String error;
  if (sim.Setup(error).IsError()) {
    fprintf(stderr, "simulated system: %s\n", error.GetChars());
    c = 'F';
    (void)write(control, &c, 1);
    _exit(1);
  }
  c = 'S';
  (void)write(control, &c, 1);
  (void)sim.Run();
  _exit(0);
}

/** Starts a system side behind a new veth pair (ours: local, its: remote); its pid, or -1. */
pid_t StartSystemSide(const NetworkNamespaceFixture& ns, const char* local, const char* remote) {
  if (!ns.AddVethPair(local, remote)) return -1;
  int control[2], moved[2];
  if ((pipe(control) != 0) || (pipe(moved) != 0)) return -1;
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) RunSystemSide(ns, remote, control[1], moved[0]);
  char state = 0;
  char command[64], addCommand[64], upCommand[64];
  snprintf(command, sizeof(command), "link set %s netns %d", remote, int(pid));
  snprintf(addCommand, sizeof(addCommand), "addr add fd5b::1/64 dev %s nodad", local);
  snprintf(upCommand, sizeof(upCommand), "link set %s up", local);
  const char m = 'm';
  const bool ok = (read(control[0], &state, 1) == 1) && (state == 'u') && ns.Ip(command) &&
                  (write(moved[1], &m, 1) == 1) && ns.Ip({addCommand, upCommand}) &&
                  (read(control[0], &state, 1) == 1) && (state == 'S');
  for (int fd : {control[0], control[1], moved[0], moved[1]}) close(fd);
  if (!ok) {
    kill(pid, SIGKILL);
    (void)waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

/** The measured times in microseconds; -1: not within the watch. */
struct Timings {
  int64 killSeen = -1;
  int64 returnResubscribed = -1;
  int64 silentDropSeen = -1;
  int64 linkBackResumed = -1;  // resubscribed after a silent drop that was seen
};

int RunMeasurement(const NetworkNamespaceFixture& ns, int resultFd) {
  if (!NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/all/accept_dad", "0") ||
      !NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/default/accept_dad", "0") ||
      !ns.Ip("link set lo up"))
    return NetworkNamespaceFixture::kLinkSetupFailed;
  pid_t system = StartSystemSide(ns, "zgca", "zgcb");
  if (system < 0) return kSystemSideFailed;

  zorbel::CompleteSetupSystem setup;
  ManualMechanism mechanism;
  EventLog log;
  LoggingValueSubscriber values(log);
  Timings t;
  (void)log;
  int result = NetworkNamespaceFixture::kChildOK;
  {
    CoreConnectionModule module(&mechanism, CoreConnectionTarget(zorbel::ParseIPAddress(kSystemAddress), 0));
    module.GetMixerGateway()->SetCallbackRecordFactory(&PlainRecords);
    values.ChangeGateway(module.GetMixerGateway(), false);
    (void)values.GetGateway()->AddMixerSubscription(SingleAddressSet(kPosition), &values);
    auto both = [&] { return module.GetMixerGateway()->IsConnected() && module.GetAutomationGateway()->IsConnected(); };
    auto neither = [&] { return !module.GetMixerGateway()->IsConnected() && !module.GetAutomationGateway()->IsConnected(); };
    auto valuedAfter = [&](size_t n) { return [&values, n] { return values.values.size() > n && values.values.back().GetType() != 0; }; };

    if (module.Start().IsError() || !DispatchUntil(mechanism, [&] { return both() && !values.values.empty(); }, 5000000)) {
      result = kNotConnected;
    } else {
      // The process killed: its sockets are closed by the kernel.
      uint64 t0 = SteadyMicros();
      kill(system, SIGKILL);
      (void)waitpid(system, nullptr, 0);
      if (!DispatchUntil(mechanism, neither, 5000000)) {
        result = kKillNotSeen;
      } else {
        t.killSeen = int64(SteadyMicros() - t0);
        // Its return: a new system side at the same address (the old namespace went with it).
        system = StartSystemSide(ns, "zgcc", "zgcd");
        t0 = SteadyMicros();
        size_t before = values.values.size();
        if ((system < 0) || !DispatchUntil(mechanism, [&] { return both() && valuedAfter(before)(); }, 5000000)) {
          result = kNotResubscribed;
        } else {
          t.returnResubscribed = int64(SteadyMicros() - t0);
          // A silent drop: the link goes down, nothing is closed.
          t0 = SteadyMicros();
          (void)ns.Ip("link set zgcc down");
          if (DispatchUntil(mechanism, [&] { return !module.GetMixerGateway()->IsConnected(); }, kSilentDropWatch))
            t.silentDropSeen = int64(SteadyMicros() - t0);
          before = values.values.size();
          const bool lossSeen = t.silentDropSeen >= 0;
          t0 = SteadyMicros();
          (void)ns.Ip({"link set zgcc up", "addr add fd5b::1/64 dev zgcc nodad"});
          if (lossSeen) {
            if (DispatchUntil(mechanism, [&] { return both() && valuedAfter(before)(); }, 5000000))
              t.linkBackResumed = int64(SteadyMicros() - t0);
          }
        }
      }
    }
    module.Stop();
    values.ChangeGateway(nullptr, false);
  }
  if (system > 0) {
    kill(system, SIGKILL);
    (void)waitpid(system, nullptr, 0);
  }
  if (write(resultFd, &t, sizeof(t)) != ssize_t(sizeof(t))) return NetworkNamespaceFixture::kLinkSetupFailed;
  return result;
}

TEST(CoreConnectionLossTiming, MeasuresASystemKilledAndASilentDropAndTheirReturn) {
  Pipe result;
  ASSERT_TRUE(result.ok);
  NetworkNamespaceFixture::Run(
      60, [&result](const NetworkNamespaceFixture& ns) { return RunMeasurement(ns, result.fds[1]); },
      DescribeChildResult);
  close(result.fds[1]);
  result.fds[1] = -1;
  Timings t;
  if (read(result.fds[0], &t, sizeof(t)) != ssize_t(sizeof(t))) return;  // skipped or failed before measuring
  printf("system killed -> both stacks disconnected: %lld us\n", (long long)t.killSeen);
  printf("system back -> resubscribed: %lld us\n", (long long)t.returnResubscribed);
  printf("link down (silent drop) -> control point stack disconnected: %lld us (-1: not within %llu us)\n",
         (long long)t.silentDropSeen, (unsigned long long)kSilentDropWatch);
  printf("link up again -> resubscribed: %lld us (-1: no loss was seen, the connection simply goes on)\n",
         (long long)t.linkBackResumed);
  RecordProperty("killed_to_disconnected_us", std::to_string(t.killSeen));
  RecordProperty("returned_to_resubscribed_us", std::to_string(t.returnResubscribed));
  RecordProperty("silent_drop_to_disconnected_us", std::to_string(t.silentDropSeen));
  RecordProperty("link_up_to_resubscribed_us", std::to_string(t.linkBackResumed));
  // Both were seen (the child's result says so otherwise); how long they took is a figure to read,
  // not to assert: a busy machine may hold any thread back for a while.
  EXPECT_GE(t.killSeen, 0);
  EXPECT_GE(t.returnResubscribed, 0);
}

}  // namespace
