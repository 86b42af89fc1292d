// The discovery manager's records, expiry, merging and reports, driven with explicit times and
// replies handed in as its UDP sessions would hand them; and, attached to a server that never runs
// its loop, its UDP sessions, interface changes and the owner's Messages. The interfaces are the
// test's own with indices no real interface has, so no socket ever joins a group.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "DiscoveryTestSupport.h"
#include "glue/CoreDiscoveryImplementation.h"
#include "glue/CoreDiscoveryManagerSession.h"
#include "glue/CoreDiscoverySession.h"
#include "reflector/ReflectServer.h"
#include "system/TimeUtilityFunctions.h"
#include "zorbel/message/LogCapture.h"

using namespace discoverytest;
using orvacommon::CoreDiscoveryManagerSession;
using orvacommon::CoreDiscoveryModule;
using orvacommon::CoreDiscoverySession;
using orvacommon::DiscoveredSystemTable;
using orvacommon::DiscoveryRecordTable;

namespace {

constexpr uint64 kInterval = 500000;  // as the plug-in pings
constexpr uint64 kMillis = 1000;

IPAddressAndPort Endpoint(const char* address, uint32 index, uint16 port) {
  IPAddress ip = ParseIPAddress(address);
  ip.SetInterfaceIndex(index);
  return IPAddressAndPort(ip, port);
}

const IPAddressAndPort kDestinationA = Endpoint("ff12::bead:cede:deed:feed", 2, 36000);
const IPAddressAndPort kDestinationB = Endpoint("ff12::bead:cede:deed:feed", 3, 36000);
const IPAddressAndPort kSenderA = Endpoint("fe80::1", 2, 36000);
const IPAddressAndPort kSenderB = Endpoint("fe80::2", 2, 36000);

/** A reply as the UDP session hands it on: with the sender in "source". */
MessageRef Heard(const IPAddressAndPort& sender, int32 serialNumber, const char* optSystemName,
                 const char* moduleName = "m") {
  MessageRef reply = MakeReply(serialNumber, optSystemName, moduleName);
  (void)reply()->AddString(orvacommon::kDiscoveryReplySourceField, sender.ToString(true, true));
  return reply;
}

/** A manager that is not attached to any server: its pulses and replies are driven by hand. */
struct Harness {
  explicit Harness(uint32 maxKnownSystems = CoreDiscoveryModule::kDefaultMaxKnownSystems)
      : module(&mechanism),
        manager(module.GetImplementation(), kInterval, maxKnownSystems),
        start(manager.GetNextPingTime()) {}

  struct Reply {
    uint64 atMillis;
    IPAddressAndPort destination;
    MessageRef reply;
  };

  /** Runs the event loop's part from the start to untilMillis: every pulse when the manager asks
   *  for it, each reply at its time (before a pulse due at the same time); no pulse
   *  runs between stall.first and stall.second (a pulse due then comes at stall.second). Answers
   *  "@<ms>:<posted>" for each pulse that posted something. */
  std::string Drive(uint64 untilMillis, std::vector<Reply> replies, std::pair<uint64, uint64> stall = {0, 0}) {
    std::stable_sort(replies.begin(), replies.end(),
                     [](const Reply& a, const Reply& b) { return a.atMillis < b.atMillis; });
    std::string log;
    size_t next = 0;
    const uint64 until = start + untilMillis * kMillis;
    uint64 now = start;
    while (true) {
      const uint64 scheduled = manager.GetPulseTime(PulseTimes(now, kNever));
      uint64 pulseAt = std::max(scheduled, now);
      if ((pulseAt >= start + stall.first * kMillis) && (pulseAt < start + stall.second * kMillis))
        pulseAt = start + stall.second * kMillis;
      const uint64 replyAt = (next < replies.size()) ? start + replies[next].atMillis * kMillis : kNever;
      if (std::min(pulseAt, replyAt) > until) break;
      if (replyAt <= pulseAt) {  // datagrams waiting are read before the pulse
        now = replyAt;
        manager.ReplyReceived(replies[next].destination, Sender(replies[next].reply), replies[next].reply, now);
        next++;
        continue;
      }
      now = pulseAt;
      manager.Pulse(PulseTimes(now, scheduled));
      const std::string posted = TakePosted();
      if (!posted.empty()) log += (log.empty() ? "@" : " @") + std::to_string((now - start) / kMillis) + ":" + posted;
    }
    return log;
  }

  std::string TakePosted() {
    DiscoveredSystemTable batch;
    module.GetImplementation()->TakePendingUpdates(batch);
    return DescribeSystems(batch);
  }

  /** The sender named in the reply's "source". */
  static IPAddressAndPort Sender(const MessageRef& reply) {
    return IPAddressAndPort(reply()->GetString(orvacommon::kDiscoveryReplySourceField), 0, false);
  }

  TestCallbackMechanism mechanism;
  CoreDiscoveryModule module;
  CoreDiscoveryManagerSession manager;
  const uint64 start;  // the manager's first ping time
};

TEST(CoreDiscoveryManagerSession, RecordsExpireAtTheFirstPingThreeIntervalsAfterTheirLastReply) {
  struct Case {
    const char* what;
    std::vector<uint64> replyMillis;  // identical replies from one module
    std::pair<uint64, uint64> stall;  // no pulse in [first, second) ms
    const char* log;
  };
  const Case cases[] = {
      {"a reply just after a ping lives to the fourth ping after it", {10}, {}, "@10:Stage{7:m} @2000:Stage-"},
      {"a reply at a ping's time is gone at the third ping", {0}, {}, "@0:Stage{7:m} @1500:Stage-"},
      {"a reply at the second ping's time", {500}, {}, "@500:Stage{7:m} @2000:Stage-"},
      {"an identical reply refreshes the expiry and reports nothing", {10, 1000}, {}, "@10:Stage{7:m} @2500:Stage-"},
      {"a pulse an interval late pushes every expiry out", {10}, {600, 1700}, "@10:Stage{7:m} @3200:Stage-"},
      {"a pulse less than an interval late pushes nothing", {10}, {1500, 1900}, "@10:Stage{7:m} @1900:Stage-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    std::vector<Harness::Reply> replies;
    for (uint64 at : c.replyMillis) replies.push_back({at, kDestinationA, Heard(kSenderA, 7, "Stage")});
    EXPECT_EQ(h.Drive(4000, replies, c.stall), c.log);
    EXPECT_EQ(h.manager.GetRecords().GetCount(), 0u);
  }
}

TEST(CoreDiscoveryManagerSession, ReportsOnlyWhatChangedAndAtOnce) {
  struct Case {
    const char* what;
    std::vector<Harness::Reply> replies;
    const char* log;
  };
  const Case cases[] = {
      {"a changed reply is reported at once",
       {{10, kDestinationA, Heard(kSenderA, 7, "Stage", "a")}, {1200, kDestinationA, Heard(kSenderA, 7, "Stage", "b")}},
       "@10:Stage{7:a} @1200:Stage{7:b}"},
      {"two modules of one system are one system with both",
       {{10, kDestinationA, Heard(kSenderA, 7, "Stage")}, {20, kDestinationA, Heard(kSenderA, 8, "Stage")}},
       "@10:Stage{7:m} @20:Stage{7:m,8:m}"},
      {"the same module on a second interface is listed once and changes nothing",
       {{10, kDestinationA, Heard(kSenderA, 7, "Stage")}, {20, kDestinationB, Heard(kSenderA, 7, "Stage")}},
       "@10:Stage{7:m}"},
      {"a second sender that sorts last wins: its own source is a change",
       {{10, kDestinationA, Heard(kSenderA, 7, "Stage")}, {20, kDestinationA, Heard(kSenderB, 7, "Stage")}},
       "@10:Stage{7:m} @20:Stage{7:m}"},
      {"a second sender that sorts first changes nothing",
       {{10, kDestinationA, Heard(kSenderB, 7, "Stage")}, {20, kDestinationA, Heard(kSenderA, 7, "Stage")}},
       "@10:Stage{7:m}"},
      {"a renamed module: the old name goes and the new one comes in one report",
       {{10, kDestinationA, Heard(kSenderA, 7, "Stage")}, {800, kDestinationA, Heard(kSenderA, 7, "Booth")}},
       "@10:Stage{7:m} @800:Stage- Booth{7:m}"},
      {"a renamed module leaves its old system while another module keeps it",
       {{10, kDestinationA, Heard(kSenderA, 7, "Stage")},
        {10, kDestinationA, Heard(kSenderA, 8, "Stage")},
        {800, kDestinationA, Heard(kSenderA, 7, "Booth")}},
       "@10:Stage{7:m,8:m} @800:Booth{7:m} Stage{8:m}"},
      {"a reply without a system name makes no system",
       {{10, kDestinationA, Heard(kSenderA, 7, nullptr)}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    EXPECT_EQ(h.Drive(1400, c.replies), c.log);
  }
}

// Forged replies must not grow the tables without end: past the bound, replies of new systems
// (and of a module that would move to one) are ignored with one warning, until some expire.
TEST(CoreDiscoveryManagerSession, KnowsNoMoreSystemsThanItsBoundUntilSomeExpire) {
  testsupport::LogCapture capture;
  Harness h(2);
  EXPECT_EQ(h.Drive(2200, {{10, kDestinationA, Heard(kSenderA, 7, "Stage")},
                           {10, kDestinationA, Heard(kSenderA, 8, "Booth")},
                           {10, kDestinationA, Heard(kSenderA, 9, "Hall")},    // a third system
                           {20, kDestinationA, Heard(kSenderA, 10, "Stage")},  // a known one's module
                           {30, kDestinationA, Heard(kSenderA, 8, "Hall")},    // a move to a third
                           {2100, kDestinationA, Heard(kSenderA, 9, "Hall")}}),
            "@10:Stage{7:m} Booth{8:m} @20:Stage{7:m,10:m} @2000:Stage- Booth- @2100:Hall{9:m}");
  std::vector<std::string> warnings;
  for (const std::string& line : capture.Lines())
    if (line.find("ignoring replies") != std::string::npos) warnings.push_back(line);
  EXPECT_EQ(warnings, std::vector<std::string>{"CoreDiscoveryManagerSession:  2 systems known already, ignoring "
                                               "replies of further systems until some expire\n"});
}

TEST(CoreDiscoveryManagerSession, KeepsNoMoreRecordsThanItsBound) {
  testsupport::LogCapture capture;
  Harness h(1);
  const uint32 most = CoreDiscoveryManagerSession::kRecordsPerSystem;
  ASSERT_EQ(h.manager.GetMaxRecords(), most);
  for (uint32 i = 0; i < most + 4; i++) {
    // Records without a system name count as well.
    h.manager.ReplyReceived(kDestinationA, kSenderA, Heard(kSenderA, int32(i), (i % 2) ? "Stage" : nullptr), h.start);
  }
  EXPECT_EQ(h.manager.GetRecords().GetCount(), most);
  const uint32* stageRecords = h.manager.GetRecordsPerSystem().FindValue("Stage");
  ASSERT_NE(stageRecords, nullptr);
  EXPECT_EQ(*stageRecords, most / 2);
  // A record already kept is still refreshed and changed.
  h.manager.ReplyReceived(kDestinationA, kSenderA, Heard(kSenderA, 0, "Stage"), h.start);
  EXPECT_EQ(*h.manager.GetRecordsPerSystem().FindValue("Stage"), most / 2 + 1);
  int warnings = 0;
  for (const std::string& line : capture.Lines())
    warnings += (line == "CoreDiscoveryManagerSession:  16 module records kept already, ignoring replies of further "
                         "modules until some expire\n");
  EXPECT_EQ(warnings, 1);
}

TEST(CoreDiscoveryManagerSession, AReplyWithoutSystemNameKeepsItsRecordAlive) {
  Harness h;
  EXPECT_EQ(h.Drive(1400, {{10, kDestinationA, Heard(kSenderA, 7, nullptr)}}), "");
  EXPECT_EQ(h.manager.GetRecords().GetCount(), 1u);
}

TEST(CoreDiscoveryManagerSession, MergesInKeyOrderWhateverTheArrivalOrder) {
  // Records put in reverse key order; the merge must walk them in key order: destination, then
  // sender, then serial number.
  DiscoveryRecordTable records;
  auto put = [&records](const IPAddressAndPort& destination, const IPAddressAndPort& sender, int32 serial,
                        const char* system, const char* moduleName) {
    orvacommon::DiscoveryRecord record;
    record.reply = Heard(sender, serial, system, moduleName);
    (void)records.Put(orvacommon::DiscoveryRecordKey(destination, sender, uint32(serial)), record);
  };
  put(kDestinationB, kSenderA, 1, "Booth", "b1");
  put(kDestinationA, kSenderB, 2, "Stage", "late");
  put(kDestinationA, kSenderB, 1, "Stage", "s1");
  put(kDestinationA, kSenderA, 2, "Stage", "early");
  put(kDestinationA, kSenderA, -1, "Stage", "top");  // serial numbers compare unsigned
  EXPECT_EQ(DescribeSystems(CoreDiscoveryManagerSession::MergeRecords(records)),
            "Stage{2:late,4294967295:top,1:s1} Booth{1:b1}");
}

// ---- Attached to a server -------------------------------------------------------------------------

/** The destinations of the server's discovery sessions, in the server's order. */
std::string SessionDestinations(const ReflectServer& server) {
  std::string all;
  for (HashtableIterator<const String*, AbstractReflectSessionRef, DereferencingHashFunctor<String>> it(
           server.GetSessions());
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    const CoreDiscoverySession* s = dynamic_cast<const CoreDiscoverySession*>(it.GetValue()());
    if (s) all += (all.empty() ? "" : " ") + std::string(s->GetDestination().ToString(true, true).GetChars());
  }
  return all;
}

class AttachedManager : public ::testing::Test {
 protected:
  AttachedManager() : module(&mechanism, &probe), manager(module.GetImplementation(), kInterval) {
    probe.indices = {FakeInterfaceProbe::kUnusedIndexBase + 1, FakeInterfaceProbe::kUnusedIndexBase + 2};
  }
  ~AttachedManager() override { server.Cleanup(); }

  void Attach() { ASSERT_TRUE(server.AddNewSession(AbstractReflectSessionRef(&manager, false)).IsOK()); }

  FakeInterfaceProbe probe;
  TestCallbackMechanism mechanism;
  CoreDiscoveryModule module;
  ReflectServer server;
  CoreDiscoveryManagerSession manager;
};

TEST_F(AttachedManager, MakesOneSessionPerDestinationAndSaysWhyOneHasNoSocket) {
  testsupport::LogCapture capture;
  Attach();
  EXPECT_EQ(SessionDestinations(server), "[ff12::bead:cede:deed:feed@900001]:36000 [ff12::bead:cede:deed:feed@900002]:36000");
  std::vector<std::string> lines;
  for (const std::string& line : capture.Lines())
    if (line.find("CoreDiscoveryModule:") != std::string::npos) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("CoreDiscoveryModule:  Unable to add socket to multicast discovery group "
                          "[ff12::bead:cede:deed:feed@900001]!  ["),
            std::string::npos)
      << lines[0];
}

TEST_F(AttachedManager, AnInterfaceChangeRecreatesTheSessionsAndKeepsTheRecords) {
  Attach();
  manager.ReplyReceived(kDestinationA, kSenderA, Heard(kSenderA, 7, "Stage"), GetRunTimeMicros());

  probe.indices = {FakeInterfaceProbe::kUnusedIndexBase + 2, FakeInterfaceProbe::kUnusedIndexBase + 3};
  const std::string before = SessionDestinations(server);
  manager.NetworkInterfacesChanged(Hashtable<String, Void>());
  (void)server.ClearLameDucks();  // the end of the loop pass removes the ended sessions
  EXPECT_EQ(SessionDestinations(server), "[ff12::bead:cede:deed:feed@900002]:36000 [ff12::bead:cede:deed:feed@900003]:36000");
  EXPECT_NE(SessionDestinations(server), before);
  EXPECT_EQ(manager.GetRecords().GetCount(), 1u);

  server.Cleanup();  // detaching the manager ends the discovery sessions too
  EXPECT_EQ(server.GetSessions().GetCount(), 0u);
}

TEST_F(AttachedManager, TheOwnersNullMessageEndsTheLoopAndOthersArePrinted) {
  Attach();
  MessageRef note = GetMessageFromPool(FourCC("note"));
  ASSERT_TRUE(module.GetImplementation()->SendMessageToInternalThread(note).IsOK());
  ASSERT_TRUE(module.GetImplementation()->SendMessageToInternalThread(MessageRef()).IsOK());
  ASSERT_TRUE(module.GetImplementation()->SendMessageToInternalThread(note).IsOK());

  ::testing::internal::CaptureStdout();
  manager.MessageReceivedFromGateway(MessageRef(), nullptr);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("CoreDiscoveryManagerSession:  Got the following Message from the main thread:\n"), 0u);
  EXPECT_TRUE(server.ClearLameDucks().IsError()) << "the loop goes on";

  // The Message behind the null one stays for a later turn.
  MessageRef left;
  EXPECT_EQ(module.GetImplementation()->TakeNextMessageFromOwner(left), 0);
  EXPECT_EQ(left(), note());
}

TEST_F(AttachedManager, SleepAndWakeReachTheModule) {
  Attach();
  RecordingTarget target(&module);
  manager.ComputerIsAboutToSleep();
  mechanism.DispatchCallbacks();
  manager.ComputerJustWokeUp();
  mechanism.DispatchCallbacks();
  EXPECT_EQ(target.Take(), "sleep wake");
}

}  // namespace
