// Discovery and lookup by name, on the discovery group inside a network namespace of the test's
// own: multicast never leaves it. The child process builds the namespace, runs the simulator with
// discovery (which must find the namespace private) and queries it; the parent reads the exit code.
#include <gtest/gtest.h>
#include <net/if.h>

#include "../SimTestSupport.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "support/NetworkNamespaceFixture.h"
#include "system/TimeUtilityFunctions.h"

using namespace simtest;
using testsupport::NetworkNamespaceFixture;

namespace {

// Two scripted runs of a simulator with two modules check who answers on the discovery group, and
// when. Each run is a function in a child process that stops at its first failed check, and as
// only an exit code reaches the parent, each kind of failure has its own number. Query sends one
// datagram and collects replies for the whole waiting time, so the callers can check exact counts
// as well as silence. Connections to the control point channel trigger the scripted actions, which
// makes the order of the connects the order of the steps. After each connect the child waits for
// the action's log line before it queries again.
enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kSetupRefused = 10,
  kNoModuleReplies,
  kWrongModuleReply,
  kNoLookupAnswer,
  kWrongLookupAnswer,
  kAnsweredAnotherName,
  kRenameNotFollowed,
  kAnsweredWhileOff,
  kNoPong,
  kActionNotRun,
  kWrongTagNotAnswered,
  kLookupsNotIgnored,
};

// The codes of the fixture itself, such as kLinkSetupFailed, have no case here and would read as
// an unexpected exit.
const char* DescribeChildResult(int code) {
  switch (code) {
    case kSetupRefused: return "the simulator refused the private namespace or could not open discovery";
    case kNoModuleReplies: return "the discovery ping got fewer than one reply per module";
    case kWrongModuleReply: return "a module reply lacked sernum, systemname or mlname";
    case kNoLookupAnswer: return "the lookup by name got no answer";
    case kWrongLookupAnswer: return "the lookup answer did not echo the tag or carry the port key";
    case kAnsweredAnotherName: return "a lookup of another name was answered";
    case kRenameNotFollowed: return "after the rename the new name was not answered or the old one still was";
    case kAnsweredWhileOff: return "discovery was answered after it was switched off";
    case kNoPong: return "the UDP ping port did not answer";
    case kActionNotRun: return "a scripted action did not run after its connection";
    case kWrongTagNotAnswered: return "with wrongTag the lookup got no answer, or one echoing the query's tag";
    case kLookupsNotIgnored: return "with lookups off a lookup was answered, or the modules were not";
    default: return "unexpected exit";
  }
}

// Shows up twice in the answers: as the port key 2 << 16 = 131072, and as an offset of 100 * 2 =
// 200 from the base ping port.
constexpr uint32 kProcessorIndex = 2;

// Sends one flattened Message to the group on lo and collects the Messages that come back.
std::vector<MessageRef> Query(const zorbel::ConstSocketRef& s, const MessageRef& query, uint64 waitMicros) {
  // A link-local multicast address does not say which link is meant, so the index of lo is made
  // part of it.
  const zorbel::IPAddress group = orvacommon::WithMulticastScope(
      zorbel::ParseIPAddress(orvacommon::kDiscoveryBaseAddressText), orvacommon::kLinkLocalMulticastScope, if_nametoindex("lo"));
  const zorbel::ByteBufferRef bytes = zorbel::FlattenToByteBuffer(*query());
  std::vector<MessageRef> replies;
  if (zorbel::SendDatagram(s, bytes()->GetBuffer(), bytes()->GetNumBytes(), false, group, orvacommon::kDiscoveryPort) <= 0) return replies;
  const uint64 deadline = zorbel::GetRunTimeMicros() + waitMicros;
  // Goes on after the first reply, so that a second answer to the same query is counted too. The
  // deadline is fixed before the loop, and replies do not extend it.
  while (zorbel::GetRunTimeMicros() < deadline) {
    zorbel::SocketMultiplexer m;
    (void)m.RegisterSocketForRead(zorbel::GetSocketDescriptor(s));
    if (m.WaitForEvents(deadline) <= 0) break;
    zorbel::uint8 buf[4096];
    const zorbel::int32 n = zorbel::ReceiveDatagram(s, buf, sizeof(buf), false);
    if (n <= 0) continue;
    // Bytes that do not parse as a Message give a null reference and are left out of the result.
    MessageRef reply = zorbel::GetMessageFromPool(buf, uint32(n));
    if (reply()) replies.push_back(reply);
  }
  return replies;
}

// Uses the same code as a lookup. The fields tell them apart: dtype asks the modules, systemname
// asks for the system.
MessageRef DevicePing() {
  MessageRef m = zorbel::GetMessageFromPool(FourCC("!Pc9"));
  (void)m()->AddInt32("dtype", 1);
  return m;
}

MessageRef Lookup(const char* name, zorbel::int64 tag) {
  MessageRef m = zorbel::GetMessageFromPool(FourCC("!Pc9"));
  (void)m()->AddInt64("tag", tag);
  (void)m()->AddString("systemname", name);
  return m;
}

Scenario TwoModuleSystem() {
  Scenario s;
  s.systemName = "Stage";
  s.processorIndex = kProcessorIndex;
  s.discovery = true;
  s.bindAny = true;
  s.clockPushMicros = 0;
  // Both names begin with "Core ", which is what the child looks for in the module replies.
  for (const auto& m : {std::make_pair(101, "Core A"), std::make_pair(102, "Core B")}) {
    ScenarioModule module;
    module.serialNumber = m.first;
    module.moduleName = m.second;
    (void)s.modules.AddTail(module);
  }
  ScenarioAction rename;
  rename.kind = ScenarioAction::kRename;
  rename.text = "Balcony";
  rename.triggerChannel = kControlPointChannel;
  rename.triggerCount = 1;
  // Copied for its trigger channel. The text is cleared and the count raised, so it runs on the
  // second connection, after the rename.
  ScenarioAction off = rename;
  off.kind = ScenarioAction::kAnswerDiscovery;
  off.enabled = false;
  off.text = "";
  off.triggerCount = 2;
  (void)s.actions.AddTail(rename);
  (void)s.actions.AddTail(off);
  return s;
}

int RunDiscoveryChild(const NetworkNamespaceFixture& ns) {
  // In a new network namespace lo is down. The route sends multicast to lo, where the simulator
  // and the querying socket meet.
  if (!ns.Ip({"link set lo up", "-6 route add local ff00::/8 dev lo table local"})) return NetworkNamespaceFixture::kLinkSetupFailed;
  RunningSimulator sim(TwoModuleSystem(), false);
  if (sim.setupStatus.IsError()) return kSetupRefused;

  const zorbel::ConstSocketRef s = zorbel::CreateUDPSocket();
  if ((s() == nullptr) || zorbel::BindUDPSocket(s, 0).IsError()) return NetworkNamespaceFixture::kLinkSetupFailed;

  const std::vector<MessageRef> modules = Query(s, DevicePing(), kSilenceWait);
  // More than two replies end here as well, so a module that answers twice does not pass.
  if (modules.size() != 2) return kNoModuleReplies;
  for (const MessageRef& r : modules) {
    zorbel::int32 sernum = 0;
    if ((r()->What() != FourCC("!Pr5")) || r()->FindInt32("sernum", sernum).IsError() ||
        (r()->GetString("systemname") != "Stage") || !r()->GetString("mlname").StartsWith("Core "))
      return kWrongModuleReply;
  }

  // Wider than 32 bits: cut down to them it would come back as 0x56789abc and fail the comparison.
  const zorbel::int64 tag = 0x123456789abcll;
  const std::vector<MessageRef> answers = Query(s, Lookup("Stage", tag), kSilenceWait);
  if (answers.size() != 1) return kNoLookupAnswer;
  zorbel::int64 echoed = 0;
  zorbel::int32 portKey = 0;
  if (answers[0]()->FindInt64("tag", echoed).IsError() || (echoed != tag) ||
      answers[0]()->FindInt32("portkey", portKey).IsError() || (portKey != zorbel::int32(kProcessorIndex << 16)))
    return kWrongLookupAnswer;
  // A name that is only the beginning of the system's name must not match.
  if (!Query(s, Lookup("Stag", tag), kSilenceWait).empty()) return kAnsweredAnotherName;

  // The port key leads to the ping port of the processor index.
  zorbel::MessageIOGateway framing;
  // The ping port takes a framed Message, header first, while the discovery queries are sent as
  // the bare flattened Message.
  const zorbel::ByteBufferRef ping = framing.FlattenHeaderAndMessage(zorbel::GetMessageFromPool());
  const zorbel::uint16 pingPort = zorbel::uint16(kPingBasePort + 100 * kProcessorIndex);
  if (zorbel::SendDatagram(s, ping()->GetBuffer(), ping()->GetNumBytes(), false, zorbel::kLocalhostIPv6Address, pingPort) <= 0)
    return kNoPong;
  zorbel::SocketMultiplexer m;
  (void)m.RegisterSocketForRead(zorbel::GetSocketDescriptor(s));
  if (m.WaitForEvents(zorbel::GetRunTimeMicros() + kReplyWait) <= 0) return kNoPong;
  zorbel::uint8 buf[256];
  // Any datagram counts as the answer, and its content is not read.
  if (zorbel::ReceiveDatagram(s, buf, sizeof(buf), false) <= 0) return kNoPong;

  auto first = sim.Connect(kControlPointChannel);  // renames the system
  if (!sim.WaitForLog("action rename")) return kActionNotRun;
  // Both halves are needed: the new name must be answered once, and the old one no longer.
  if ((Query(s, Lookup("Balcony", tag), kSilenceWait).size() != 1) || !Query(s, Lookup("Stage", tag), kSilenceWait).empty())
    return kRenameNotFollowed;

  auto second = sim.Connect(kControlPointChannel);  // switches discovery off
  if (!sim.WaitForLog("action discovery off")) return kActionNotRun;
  // Asks for the name in force since the rename. The old name would be met with silence even with
  // discovery still on.
  if (!Query(s, DevicePing(), kSilenceWait).empty() || !Query(s, Lookup("Balcony", tag), kSilenceWait).empty())
    return kAnsweredWhileOff;
  return kChildOK;
}

/** The first connection switches lookup answers to a wrong tag, the second switches them off; the
 *  module replies go on throughout. */
int RunLookupSwitchesChild(const NetworkNamespaceFixture& ns) {
  if (!ns.Ip({"link set lo up", "-6 route add local ff00::/8 dev lo table local"})) return NetworkNamespaceFixture::kLinkSetupFailed;
  Scenario scenario = TwoModuleSystem();
  // Drops the rename and the switching off of discovery, so the name stays "Stage" and the modules
  // can answer to the end.
  scenario.actions.Clear();
  ScenarioAction wrong;
  wrong.kind = ScenarioAction::kLookups;
  wrong.wrongTag = true;
  wrong.triggerChannel = kControlPointChannel;
  wrong.triggerCount = 1;
  ScenarioAction off = wrong;
  off.enabled = false;
  off.wrongTag = false;
  off.triggerCount = 2;
  (void)scenario.actions.AddTail(wrong);
  (void)scenario.actions.AddTail(off);
  RunningSimulator sim(scenario, false);
  if (sim.setupStatus.IsError()) return kSetupRefused;
  const zorbel::ConstSocketRef s = zorbel::CreateUDPSocket();
  if ((s() == nullptr) || zorbel::BindUDPSocket(s, 0).IsError()) return NetworkNamespaceFixture::kLinkSetupFailed;

  const zorbel::int64 tag = 0x5eed;
  auto first = sim.Connect(kControlPointChannel);
  if (!sim.WaitForLog("action lookups on wrongTag")) return kActionNotRun;
  const std::vector<MessageRef> answers = Query(s, Lookup("Stage", tag), kSilenceWait);
  // Starts out equal to the tag, so only a different tag read from the answer can pass. An answer
  // without the field fails too.
  zorbel::int64 echoed = tag;
  if ((answers.size() != 1) || answers[0]()->FindInt64("tag", echoed).IsError() || (echoed == tag))
    return kWrongTagNotAnswered;

  auto second = sim.Connect(kControlPointChannel);
  if (!sim.WaitForLog("action lookups off")) return kActionNotRun;
  // The module ping tells ignored lookups apart from discovery that has stopped altogether.
  if (!Query(s, Lookup("Stage", tag), kSilenceWait).empty() || (Query(s, DevicePing(), kSilenceWait).size() != 2))
    return kLookupsNotIgnored;
  return kChildOK;
}

}  // namespace

TEST(DiscoveryNamespaceTest, LookupsCanBeAnsweredWithAWrongTagOrIgnoredWhileModulesStillAnswer) {
  NetworkNamespaceFixture::Run(30, RunLookupSwitchesChild, DescribeChildResult);
}

TEST(DiscoveryNamespaceTest, ModulesAnswerThePingAndTheSystemItsNameUntilSwitchedOff) {
  NetworkNamespaceFixture::Run(30, RunDiscoveryChild, DescribeChildResult);
}
