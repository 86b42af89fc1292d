// The network-change session inside real servers: the order in which sleep and wake reach the
// server and its targets, one watcher shared by two servers, the merged interface report of real
// address changes (inside a network namespace of the test's own), and sessions coming and going
// while notices fire.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reflector/ReflectServer.h"
#include "support/NetworkNamespaceFixture.h"
#include "system/DetectNetworkConfigChangesSession.h"
#include "system/DetectNetworkConfigChangesThread.h"
#include "system/SetupSystem.h"
#include "system/TimeUtilityFunctions.h"
#include "util/HashtableIterator.h"

using namespace zorbel;
using testsupport::NetworkNamespaceFixture;

namespace {

using Watcher = DetectNetworkConfigChangesThread;

/** What the targets heard, in order; written on server threads, read by the test. */
class EventLog {
 public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> guard(mMutex);
    mLines.push_back(line);
    mTimes.push_back(GetRunTimeMicros());
  }
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mLines;
  }
  std::vector<uint64> Times() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mTimes;
  }
  bool Contains(const std::string& line) const {
    std::lock_guard<std::mutex> guard(mMutex);
    for (const std::string& l : mLines)
      if (l == line) return true;
    return false;
  }

 private:
  mutable std::mutex mMutex;
  std::vector<std::string> mLines;
  std::vector<uint64> mTimes;
};

std::string NamesText(const Hashtable<String, Void>& names) {
  std::string text;
  for (HashtableIterator<String, Void> it(names); it.HasCurrentKey(); it.IterateToNextEntry())
    text += std::string(text.empty() ? "" : ",") + it.GetKey().GetChars();
  return text;
}

/** Writes what a target hears as "<name> sleep", "<name> wake", "<name> if [<names>]". */
struct TargetRecorder : public INetworkConfigChangesTarget {
  TargetRecorder(EventLog& log, const char* name) : mLog(log), mName(name) {}
  void NetworkInterfacesChanged(const Hashtable<String, Void>& names) override {
    mLog.Add(mName + " if [" + NamesText(names) + "]");
  }
  void ComputerIsAboutToSleep() override { mLog.Add(mName + " sleep"); }
  void ComputerJustWokeUp() override { mLog.Add(mName + " wake"); }
  EventLog& mLog;
  std::string mName;
};

class TargetSession : public AbstractReflectSession, public INetworkConfigChangesTarget {
 public:
  TargetSession(EventLog& log, const char* name) : mRecorder(log, name) {}
  void MessageReceivedFromGateway(const MessageRef&, void*) override {}
  void NetworkInterfacesChanged(const Hashtable<String, Void>& n) override { mRecorder.NetworkInterfacesChanged(n); }
  void ComputerIsAboutToSleep() override { mRecorder.ComputerIsAboutToSleep(); }
  void ComputerJustWokeUp() override { mRecorder.ComputerJustWokeUp(); }

 private:
  TargetRecorder mRecorder;
};

class TargetFactory : public ReflectSessionFactory, public INetworkConfigChangesTarget {
 public:
  TargetFactory(EventLog& log, const char* name) : mRecorder(log, name) {}
  AbstractReflectSessionRef CreateSession(const String&, const IPAddressAndPort&) override {
    return AbstractReflectSessionRef();
  }
  void NetworkInterfacesChanged(const Hashtable<String, Void>& n) override { mRecorder.NetworkInterfacesChanged(n); }
  void ComputerIsAboutToSleep() override { mRecorder.ComputerIsAboutToSleep(); }
  void ComputerJustWokeUp() override { mRecorder.ComputerJustWokeUp(); }

 private:
  TargetRecorder mRecorder;
};

/** The detection session itself counts as a target: this one records what it hears. */
class RecordingDetectSession : public DetectNetworkConfigChangesSession {
 public:
  RecordingDetectSession(EventLog& log, bool forward) : DetectNetworkConfigChangesSession(forward), mRecorder(log, "detect") {}
  void NetworkInterfacesChanged(const Hashtable<String, Void>& n) override { mRecorder.NetworkInterfacesChanged(n); }
  void ComputerIsAboutToSleep() override { mRecorder.ComputerIsAboutToSleep(); }
  void ComputerJustWokeUp() override { mRecorder.ComputerJustWokeUp(); }

 private:
  TargetRecorder mRecorder;
};

class RecordingServer : public ReflectServer {
 public:
  explicit RecordingServer(EventLog& log) : mLog(log) { SetDoLogging(false); }
  void ComputerIsAboutToSleep() override {
    mLog.Add("server sleep");
    ReflectServer::ComputerIsAboutToSleep();
  }
  void ComputerJustWokeUp() override {
    mLog.Add("server wake");
    ReflectServer::ComputerJustWokeUp();
  }

 private:
  EventLog& mLog;
};

/** Runs steps on the server's thread: each waits for its condition (checked every 10 ms), then
 *  acts. After the last step, or once the time limit passes, the server ends. */
class ScriptSession : public AbstractReflectSession {
 public:
  struct Step {
    std::function<bool()> ready;
    std::function<void(ScriptSession&)> action;
  };
  ScriptSession(std::vector<Step> steps, uint64 limitMicros)
      : mSteps(std::move(steps)), mDeadline(GetRunTimeMicros() + limitMicros) {}
  void MessageReceivedFromGateway(const MessageRef&, void*) override {}
  uint64 GetPulseTime(const PulseTimes& t) override { return t.callTime + 10000; }
  void Pulse(const PulseTimes& t) override {
    while ((mNext < mSteps.size()) && mSteps[mNext].ready()) mSteps[mNext++].action(*this);
    if ((mNext == mSteps.size()) || (t.callTime > mDeadline)) EndServer();
    InvalidatePulseTime();
  }

 private:
  std::vector<Step> mSteps;
  size_t mNext = 0;
  const uint64 mDeadline;
};

auto Always() {
  return [] { return true; };
}
auto Seen(const EventLog& log, const char* line) {
  return [&log, line] { return log.Contains(line); };
}
auto Inject(std::vector<uint32> events) {
  return [events](ScriptSession&) {
    for (uint32 e : events) (void)Watcher::InjectPowerEvent(e);
  };
}

/** Only the sleep and wake lines (an interface report from the machine's own network could come
 *  in between). */
std::vector<std::string> PowerLines(const EventLog& log) {
  std::vector<std::string> lines;
  for (const std::string& l : log.Lines())
    if (l.find(" if [") == std::string::npos) lines.push_back(l);
  return lines;
}

TEST(DetectNetworkConfigChangesSessionTest, SleepReachesTheServerFirstAndWakeLast) {
  CompleteSetupSystem css;
  struct Case {
    bool forward;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {true,
       {"server sleep", "factory sleep", "detect sleep", "A sleep", "B sleep", "detect wake", "A wake", "B wake",
        "factory wake", "server wake"}},
      {false,
       {"factory sleep", "detect sleep", "A sleep", "B sleep", "detect wake", "A wake", "B wake", "factory wake"}},
  };
  for (const Case& c : cases) {
    EventLog log;
    RecordingServer server(log);
    ASSERT_TRUE(server.AddNewSession(AbstractReflectSessionRef(new RecordingDetectSession(log, c.forward))).IsOK());
    ASSERT_TRUE(server.AddNewSession(AbstractReflectSessionRef(new TargetSession(log, "A"))).IsOK());
    ASSERT_TRUE(server.AddNewSession(AbstractReflectSessionRef(new TargetSession(log, "B"))).IsOK());
    ASSERT_TRUE(server.PutAcceptFactory(0, ReflectSessionFactoryRef(new TargetFactory(log, "factory")),
                                        kLocalhostIPv6Address).IsOK());
    // A query and the suspend make one sleep; the two resumes one wake.
    std::vector<ScriptSession::Step> steps = {
        {Always(), Inject({POWER_EVENT_QUERY_SUSPEND, POWER_EVENT_SUSPEND})},
        {Seen(log, "B sleep"), Inject({POWER_EVENT_RESUME_SUSPEND, POWER_EVENT_RESUME_AUTOMATIC})},
        {Seen(log, "B wake"), [](ScriptSession&) {}},
    };
    ASSERT_TRUE(server.AddNewSession(AbstractReflectSessionRef(new ScriptSession(steps, 10000000))).IsOK());
    EXPECT_TRUE(server.ServerProcessLoop().IsOK());
    server.Cleanup();
    EXPECT_EQ(PowerLines(log), c.expected) << "forward to server: " << c.forward;
    EXPECT_FALSE(server.IsComputerAboutToSleep());
  }
  EXPECT_FALSE(Watcher::IsWatcherRunning());
}

/** One server on a thread of its own, with a detection session and a target; stops on request. */
class ServerThread {
 public:
  ServerThread(EventLog& log, const char* targetName) : mLog(log), mTargetName(targetName) {
    mThread = std::thread([this] { Run(); });
  }
  ~ServerThread() { Stop(); }
  bool WaitUntilAttached() const {
    for (const uint64 until = GetRunTimeMicros() + 5000000; GetRunTimeMicros() < until; SleepMicros(5000))
      if (mAttached) return true;
    return false;
  }
  void Stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }

 private:
  void Run() {
    RecordingServer server(mLog);
    std::vector<ScriptSession::Step> steps = {
        {Always(), [this](ScriptSession&) { mAttached = true; }},
        {[this] { return mStop.load(); }, [](ScriptSession&) {}},
    };
    if (server.AddNewSession(AbstractReflectSessionRef(new DetectNetworkConfigChangesSession(false))).IsOK() &&
        server.AddNewSession(AbstractReflectSessionRef(new TargetSession(mLog, mTargetName))).IsOK() &&
        server.AddNewSession(AbstractReflectSessionRef(new ScriptSession(steps, 30000000))).IsOK())
      (void)server.ServerProcessLoop();
    server.Cleanup();
  }

  EventLog& mLog;
  const char* mTargetName;
  std::atomic<bool> mAttached{false}, mStop{false};
  std::thread mThread;
};

TEST(DetectNetworkConfigChangesSessionTest, TwoServersShareOneWatcherUntilTheLastLeaves) {
  CompleteSetupSystem css;
  ASSERT_FALSE(Watcher::IsWatcherRunning());
  const uint32 started = Watcher::GetNumWatchersStarted();
  EventLog log;
  ServerThread first(log, "first");
  ASSERT_TRUE(first.WaitUntilAttached());
  ServerThread second(log, "second");
  ASSERT_TRUE(second.WaitUntilAttached());
  EXPECT_EQ(Watcher::GetNumWatchersStarted(), started + 1);

  // One injected sleep reaches both servers through the one watcher.
  ASSERT_TRUE(Watcher::InjectPowerEvent(POWER_EVENT_SUSPEND).IsOK());
  for (const uint64 until = GetRunTimeMicros() + 5000000;
       !(log.Contains("first sleep") && log.Contains("second sleep")) && (GetRunTimeMicros() < until);)
    SleepMicros(5000);
  EXPECT_TRUE(log.Contains("first sleep") && log.Contains("second sleep"));

  first.Stop();
  EXPECT_TRUE(Watcher::IsWatcherRunning());
  second.Stop();
  EXPECT_FALSE(Watcher::IsWatcherRunning());
  EXPECT_EQ(Watcher::GetNumWatchersStarted(), started + 1);
}

// Servers on several threads keep adding detection sessions and ending them while the watcher
// posts a notice for every injected power event; nothing may hang.
TEST(DetectNetworkConfigChangesSessionTest, SessionsComingAndGoingWhileNoticesFireNeverHang) {
  CompleteSetupSystem css;
  constexpr int kNumServers = 3, kRounds = 60;
  std::atomic<bool> stopInjecting(false);
  auto run = std::async(std::launch::async, [&] {
    std::thread injector([&] {
      for (uint32 n = 0; !stopInjecting; n++)
        (void)Watcher::InjectPowerEvent(((n & 1) != 0) ? POWER_EVENT_SUSPEND : POWER_EVENT_RESUME_AUTOMATIC);
    });
    std::vector<std::thread> servers;
    for (int s = 0; s < kNumServers; s++) {
      servers.emplace_back([] {
        EventLog log;
        RecordingServer server(log);
        int round = 0;
        AbstractReflectSessionRef current;
        std::vector<ScriptSession::Step> steps;
        for (int r = 0; r < kRounds; r++)
          steps.push_back({Always(), [&](ScriptSession& script) {
                             if (current()) current()->EndSession();
                             current.SetRef(new RecordingDetectSession(log, (round++ & 1) != 0));
                             (void)script.AddNewSession(current);
                           }});
        if (server.AddNewSession(AbstractReflectSessionRef(new ScriptSession(steps, 30000000))).IsOK())
          (void)server.ServerProcessLoop();
        server.Cleanup();
      });
    }
    for (std::thread& t : servers) t.join();
    stopInjecting = true;
    injector.join();
  });
  if (run.wait_for(std::chrono::seconds(90)) != std::future_status::ready) {
    fprintf(stderr, "sessions and notices deadlocked\n");
    std::_Exit(1);  // the threads cannot be joined: end the program with the failure
  }
  EXPECT_FALSE(Watcher::IsWatcherRunning());
}

// ---- Real address changes, inside a network namespace of the test's own ------------------------

enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kChangeFailed = 10,
  kServerSetupFailed,
  kLoopFailed,
  kNoReport,
  kMoreThanOneReport,
  kWrongNames,
  kReportTooEarly,
  kReportTooLate,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kChangeFailed: return "an address change was refused";
    case kServerSetupFailed: return "could not add the sessions to the server";
    case kLoopFailed: return "the server loop failed";
    case kNoReport: return "no interface report came";
    case kMoreThanOneReport: return "the changes were reported more than once";
    case kWrongNames: return "the report named the wrong interfaces";
    case kReportTooEarly: return "the report came less than 5 seconds after the last change";
    case kReportTooLate: return "the report came much later than 5 seconds after the last change";
    default: return "unexpected exit";
  }
}

struct AddressCase {
  const char* name;
  std::vector<const char*> changes;  // ip arguments, run 300 ms apart
  const char* expectedReport;        // the recorder's line
};

int ChildBody(const NetworkNamespaceFixture& ns, const AddressCase& c) {
  // Loopback carries the sessions' socket pairs. zgla keeps a first address, so that it is still
  // listed after the test's own one goes.
  if (!ns.Ip("link set lo up") || !ns.AddVethPair("zgla", "zglb") || !ns.Ip("addr add 10.79.0.1/24 dev zgla"))
    return NetworkNamespaceFixture::kLinkSetupFailed;

  CompleteSetupSystem css;
  EventLog log;
  RecordingServer server(log);
  uint64 lastChangeAt = 0;
  bool changesFailed = false;
  std::vector<ScriptSession::Step> steps;
  for (const char* change : c.changes) {
    steps.push_back({[&lastChangeAt] { return GetRunTimeMicros() >= lastChangeAt + 300000; },
                     [&, change](ScriptSession&) {
                       if (!ns.Ip(change)) changesFailed = true;
                       lastChangeAt = GetRunTimeMicros();
                     }});
  }
  // Long enough after the last change for the report and for any wrong second one.
  steps.push_back({[&lastChangeAt] { return GetRunTimeMicros() >= lastChangeAt + 7500000; },
                   [](ScriptSession&) {}});
  lastChangeAt = GetRunTimeMicros();
  if (server.AddNewSession(AbstractReflectSessionRef(new DetectNetworkConfigChangesSession(true))).IsError() ||
      server.AddNewSession(AbstractReflectSessionRef(new TargetSession(log, "A"))).IsError() ||
      server.AddNewSession(AbstractReflectSessionRef(new ScriptSession(steps, 30000000))).IsError())
    return kServerSetupFailed;
  const status_t loop = server.ServerProcessLoop();
  server.Cleanup();
  if (changesFailed) return kChangeFailed;
  if (loop.IsError()) return kLoopFailed;

  const std::vector<std::string> lines = log.Lines();
  const std::vector<uint64> times = log.Times();
  if (lines.empty()) return kNoReport;
  if (lines.size() > 1) return kMoreThanOneReport;
  if (lines[0] != c.expectedReport) {
    fprintf(stderr, "%s: got \"%s\"\n", c.name, lines[0].c_str());
    return kWrongNames;
  }
  if (times[0] < lastChangeAt + 5000000) return kReportTooEarly;
  if (times[0] > lastChangeAt + 6500000) return kReportTooLate;
  return kChildOK;
}

class MergedReportTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(MergedReportTest, OneReportFiveSecondsAfterTheLastChange) {
  const AddressCase& c = GetParam();
  NetworkNamespaceFixture::Run(
      40, [&c](const NetworkNamespaceFixture& ns) { return ChildBody(ns, c); }, DescribeChildResult, c.name);
}

const AddressCase kAddressCases[] = {
    // Two notices naming zgla (and a repeat of the same name) make one report naming it once.
    {"add and remove an address",
     {"addr add 10.79.0.2/24 dev zgla", "addr del 10.79.0.2/24 dev zgla", "addr add 10.79.0.3/24 dev zgla"},
     "A if [zgla]"},
    // The last removal leaves zgla unlisted: that notice names nothing, so the report says "all".
    {"the interface loses every address",
     {"addr add 10.79.0.2/24 dev zgla", "addr del 10.79.0.2/24 dev zgla", "addr del 10.79.0.1/24 dev zgla"},
     "A if []"},
};

INSTANTIATE_TEST_SUITE_P(Namespace, MergedReportTest, ::testing::ValuesIn(kAddressCases),
                         [](const ::testing::TestParamInfo<AddressCase>& info) {
                           return info.index == 0 ? "AddressAddedAndRemoved" : "LastAddressRemoved";
                         });

}  // namespace
