// Sleep and wake: TCP sessions to other hosts are dropped before the computer sleeps and reconnect
// after it wakes, while loopback sessions stay.
//
// A session to another host needs a non-loopback address, and the test must never use the
// machine's own: a forked child moves into a network namespace of its own, puts addresses on a
// veth pair there and runs the server; the parent only reads the child's exit code.
#include <gtest/gtest.h>

#include <cstdio>

#include "ReflectorTestSupport.h"
#include "support/NetworkNamespaceFixture.h"

using namespace zorbel;
using namespace reflectortest;
using testsupport::NetworkNamespaceFixture;

namespace {

constexpr char kRemoteAddress[] = "10.231.0.2";
constexpr uint64 kMillis = 1000;
constexpr uint64 kReconnectDelay = 100 * kMillis;

enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kServerSetupFailed = 10,
  kNeverConnected,
  kRemoteNotDropped,
  kLoopbackDisturbed,
  kLateSessionConnected,
  kReconnectedWhileAsleep,
  kNotReconnectedAfterWake,
  kScriptTimedOut,
  kWrongSleepLines,
  kWrongWakeLines,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kServerSetupFailed: return "could not set up the server, its factory or its sessions";
    case kNeverConnected: return "the sessions never connected";
    case kRemoteNotDropped: return "the session to the veth address was not dropped and held back for the wake";
    case kLoopbackDisturbed: return "the loopback session was touched by the sleep";
    case kLateSessionConnected: return "a session added while asleep connected before the wake";
    case kReconnectedWhileAsleep: return "a session reconnected while the computer slept";
    case kNotReconnectedAfterWake: return "the held-back sessions did not reconnect after the wake";
    case kScriptTimedOut: return "the script did not finish in time";
    case kWrongSleepLines: return "the sleep lines were missing or wrong";
    case kWrongWakeLines: return "the wake lines were missing or wrong";
    default: return "unexpected exit";
  }
}

/** Makes a recording session per accepted connection. */
class ServingFactory : public ReflectSessionFactory {
 public:
  AbstractReflectSessionRef CreateSession(const String&, const IPAddressAndPort&) override {
    numAccepted++;
    return AbstractReflectSessionRef(new RecordingSession);
  }
  int numAccepted = 0;
};

int ChildBody(const NetworkNamespaceFixture& ns) {
  if (!ns.Ip("link set lo up") || !ns.AddVethPair("zgra", "zgrb") ||
      !ns.Ip({"addr add 10.231.0.1/24 dev zgra", "addr add 10.231.0.2/24 dev zgrb", "link set zgra up",
              "link set zgrb up"}))
    return NetworkNamespaceFixture::kLinkSetupFailed;

  ReflectServer server;
  Ref<ServingFactory> factory(new ServingFactory);
  uint16 port = 0;
  if (server.PutAcceptFactory(0, factory, kInvalidIPAddress, &port).IsError()) return kServerSetupFailed;

  RecordingSessionRef remote(new RecordingSession), local(new RecordingSession), late(new RecordingSession);
  if (server.AddNewConnectSession(remote, ParseIPAddress(kRemoteAddress), port, kReconnectDelay).IsError() ||
      server.AddNewConnectSession(local, ParseIPAddress("127.0.0.1"), port, kReconnectDelay).IsError())
    return kServerSetupFailed;

  int result = kChildOK;
  int phase = 0;
  uint64 phaseStart = 0;
  const DataIO* localStream = nullptr;
  Ref<ScriptSession> script(new ScriptSession(10 * kMillis, [&](ScriptSession&) {
    const uint64 now = GetRunTimeMicros();
    switch (phase) {
      case 0:  // both connected and both served: go to sleep
        if (!remote()->IsConnected() || !local()->IsConnected() || (factory()->numAccepted < 2)) return true;
        localStream = local()->GetDataIO()();
        server.ComputerIsAboutToSleep();
        if (remote()->IsConnected() || !remote()->IsAwaitingReconnectOnWake() || !remote()->IsFullyAttachedToServer()) {
          result = kRemoteNotDropped;
          return false;
        }
        if (!local()->IsConnected() || local()->IsAwaitingReconnectOnWake()) {
          result = kLoopbackDisturbed;
          return false;
        }
        // Added while asleep: attached without a socket, connects on wake.
        if (server.AddNewConnectSession(late, ParseIPAddress(kRemoteAddress), port, kReconnectDelay).IsError() ||
            !late()->IsAwaitingReconnectOnWake() || late()->GetGateway().IsValid()) {
          result = kLateSessionConnected;
          return false;
        }
        phase = 1;
        phaseStart = now;
        return true;
      case 1:  // asleep for several reconnect delays: nothing reconnects
        if (remote()->numConnects != 1) {
          result = kReconnectedWhileAsleep;
          return false;
        }
        if (late()->numConnects != 0) {
          result = kLateSessionConnected;
          return false;
        }
        if (now - phaseStart < 4 * kReconnectDelay) return true;
        server.ComputerJustWokeUp();
        phase = 2;
        phaseStart = now;
        return true;
      default:  // awake: the held-back sessions reconnect; the loopback one kept its stream
        if ((local()->numConnects != 1) || (local()->GetDataIO()() != localStream) || !local()->IsConnected()) {
          result = kLoopbackDisturbed;
          return false;
        }
        if ((remote()->numConnects == 2) && (late()->numConnects == 1) && remote()->IsConnected() &&
            late()->IsConnected())
          return false;
        if (now - phaseStart > 3000 * kMillis) {
          result = kNotReconnectedAfterWake;
          return false;
        }
        return true;
    }
  }));
  if (server.AddNewSession(script).IsError()) return kServerSetupFailed;

  LogCapture log;
  if (server.ServerProcessLoop().IsError()) return kServerSetupFailed;
  server.Cleanup();
  if (script()->timedOut) return kScriptTimedOut;
  if (result != kChildOK) return result;

  // The client to the veth address and the served end of that connection were dropped; only the
  // client reconnects by itself.
  char expected[256];
  snprintf(expected, sizeof(expected),
           "ReflectServer %p:  Disconnected 2 sessions to avoid moribund TCP streams while sleeping (1 sessions "
           "scheduled for auto-reconnect-on-wake).\n",
           static_cast<const void*>(&server));
  if (!log.Contains("This computer is about to go to sleep.\n") || !log.Contains(expected)) return kWrongSleepLines;
  snprintf(expected, sizeof(expected), "ReflectServer %p:  Auto-reconnected 2 sessions.\n",
           static_cast<const void*>(&server));
  if (!log.Contains("This computer just woke up.\n") || !log.Contains(expected)) return kWrongWakeLines;
  return kChildOK;
}

}  // namespace

TEST(SleepWakeNamespaceTest, SessionsToOtherHostsAreDroppedForSleepAndReconnectAfterWake) {
  NetworkNamespaceFixture::Run(30, ChildBody, DescribeChildResult);
}
