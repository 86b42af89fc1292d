// The client without a system: discovery results as the discovery module reports them, the two
// walks over the listeners, the late listener's replay, connecting by name and by address (inside
// the program's own namespace, where nothing answers), and the saved state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZonegramTestSupport.h"
#include "glue/DiscoveryProtocol.h"
#include "support/plugin/SpdlogCapture.h"
#include "zonegram/ZonegramClient.h"

using namespace zonegramtest;

namespace {

// ======== Discovery results

enum class Info {
  Offline,        // a null information Message: the system went away
  NoModuleInfo,   // an information Message without "modinfo"
  ModuleNamed,    // "modinfo" with "mlname"
  ModuleUnnamed,  // "modinfo" without "mlname"
};

// model is read for ModuleNamed alone; the other kinds pass null.
struct Report {
  const char* system;
  Info info;
  const char* model;  // "mlname" for ModuleNamed
};

// Offline is told by the null reference itself, not by a field. The online kinds differ in how
// deep the Message goes: the outer one alone, with the nested reply, or with the reply and its
// module name.
zorbel::ConstMessageRef MakeInfo(const Report& r) {
  if (r.info == Info::Offline) return zorbel::ConstMessageRef();
  zorbel::MessageRef info = zorbel::GetMessageFromPool(0);
  if (r.info != Info::NoModuleInfo) {
    zorbel::MessageRef reply = zorbel::GetMessageFromPool(orvacommon::kDiscoveryReplyCode);
    (void)reply()->AddInt32(orvacommon::kDiscoveryReplySerialNumberField, 1001);
    if (r.info == Info::ModuleNamed) (void)reply()->AddString(orvacommon::kDiscoveryReplyModuleNameField, r.model);
    (void)info()->AddMessage(orvacommon::kDiscoveryModuleInfoField, reply);
  }
  return info;
}

struct DiscoveryCase {
  const char* name;
  std::vector<Report> reports;
  const char* heard;    // what two listeners heard, tagged a and b
  const char* late;     // what a listener added afterwards hears
  // Null skips the check. The row with one online and one offline report needs that, as no single
  // line is logged for both of them.
  const char* logLine;  // logged once per report
};

// The late listener hears the systems that are online at that moment, so a lost one is absent from
// its column. Names differ between log and listeners: line breaks are escaped in the log line
// only, while the listeners get the raw text.
const DiscoveryCase kDiscoveryCases[] = {
    {"a system reported online twice is announced once, with the model name first seen",
     {{"Stage", Info::ModuleNamed, "Core A"}, {"Stage", Info::ModuleNamed, "Core B"}},
     "a:found Stage|Core A, b:found Stage|Core A",
     "found Stage|Core A",
     "QVX Core system [Stage] is now ONLINE"},
    {"without \"modinfo\" the model name is empty",
     {{"Hall", Info::NoModuleInfo, nullptr}},
     "a:found Hall|, b:found Hall|",
     "found Hall|",
     "QVX Core system [Hall] is now ONLINE"},
    {"\"modinfo\" without \"mlname\" gives n/a",
     {{"Hall", Info::ModuleUnnamed, nullptr}},
     "a:found Hall|n/a, b:found Hall|n/a",
     "found Hall|n/a",
     "QVX Core system [Hall] is now ONLINE"},
    {"a system reported offline that was never online is still reported lost to every listener",
     {{"Ghost", Info::Offline, nullptr}},
     "a:lost Ghost, b:lost Ghost",
     "",
     "QVX Core system [Ghost] is now OFFLINE"},
    {"a system that went offline is forgotten",
     {{"Stage", Info::ModuleNamed, "Core A"}, {"Stage", Info::Offline, nullptr}},
     "a:found Stage|Core A, b:found Stage|Core A, a:lost Stage, b:lost Stage",
     "",
     nullptr},
    {"a name with line breaks is logged on one line; the listeners get it as it is",
     {{"Stage\r\n2024-01-01 [I] Hall is now ONLINE", Info::ModuleNamed, "Core\a"}},
     "a:found Stage\r\n2024-01-01 [I] Hall is now ONLINE|Core\a, "
     "b:found Stage\r\n2024-01-01 [I] Hall is now ONLINE|Core\a",
     "found Stage\r\n2024-01-01 [I] Hall is now ONLINE|Core\a",
     "QVX Core system [Stage\\r\\n2024-01-01 [I] Hall is now ONLINE] is now ONLINE"},
    {"names from the network are logged as they are, never read as a format",
     {{"{}%s{0}", Info::ModuleNamed, "{1}"}},
     "a:found {}%s{0}|{1}, b:found {}%s{0}|{1}",
     "found {}%s{0}|{1}",
     "QVX Core system [{}%s{0}] is now ONLINE"},
};

TEST(ZonegramClientDiscovery, ResultsReachTheListenersFirstToLast) {
  for (const DiscoveryCase& c : kDiscoveryCases) {
    SCOPED_TRACE(c.name);
    testsupport::SpdlogCapture captured;
    ZonegramClient client;
    std::vector<std::string> heard, lateHeard;
    // The tags show the order of the walk: discovery results reach a, which was added first,
    // before b.
    RecordingListener a(heard, "a"), b(heard, "b"), late(lateHeard);
    client.addListener(&a);
    client.addListener(&b);
    for (const Report& r : c.reports) client.DiscoveryUpdate(r.system, MakeInfo(r));
    EXPECT_EQ(Joined(heard), c.heard);
    // Added after all reports, so whatever it hears is the replay made by addListener.
    client.addListener(&late);
    EXPECT_EQ(Joined(lateHeard), c.late);
    if (c.logLine) {
      // Each report is logged, even the repeated one that the listeners do not hear: two reports
      // of [Stage] give two lines and one announcement.
      EXPECT_EQ(captured.Count(c.logLine), c.reports.size());
    }
    // All three are destroyed before the client, which must not keep pointers to them.
    for (RecordingListener* l : {&a, &b, &late}) client.removeListener(l);
  }
}

// ======== Listeners

TEST(ZonegramClientListeners, AListenerRemovingItselfDuringATouchLeavesTheOthersCalledLastToFirst) {
  ZonegramClient client;
  std::vector<std::string> heard;
  RecordingListener a(heard, "a"), b(heard, "b"), c(heard, "c");
  for (RecordingListener* l : {&a, &b, &c}) client.addListener(l);
  // b leaves from within its own callback, in the middle of the walk. The walk runs from c to a,
  // so a is the one that would be skipped or called twice if the removal disturbed it.
  b.onHeard = [&](const std::string&) { client.removeListener(&b); };
  TouchCounter::ReleaseFunction release = client.touchXY(1);
  EXPECT_EQ(Joined(heard), "c:began 1/1, b:began 1/1, a:began 1/1");
  heard.clear();
  release();
  // The touch began with three listeners and ends with two: the end goes to those registered at
  // that time, not to those that heard the begin.
  EXPECT_EQ(Joined(heard), "c:ended 1/1, a:ended 1/1");
  client.removeListener(&a);
  client.removeListener(&c);
}

// Each addListener replays the known systems, but the second call does not register again. The
// touch is therefore heard once, and a single removeListener is enough.
TEST(ZonegramClientListeners, AListenerAddedTwiceIsReplayedToButNotDuplicated) {
  ZonegramClient client;
  client.DiscoveryUpdate("Stage", MakeInfo({"Stage", Info::ModuleNamed, "Core A"}));
  std::vector<std::string> heard;
  RecordingListener a(heard);
  client.addListener(&a);
  client.addListener(&a);
  EXPECT_EQ(Joined(heard), "found Stage|Core A, found Stage|Core A");
  heard.clear();
  TouchCounter::ReleaseFunction release = client.touchRate(2);
  EXPECT_EQ(Joined(heard), "began 2/4");
  client.removeListener(&a);
  heard.clear();
  // The release function stays valid after the listener has left; the count still goes down, with
  // nobody to tell.
  release();
  EXPECT_EQ(Joined(heard), "") << "a removed listener is not told";
}

TEST(ZonegramClientListeners, AListenerRemovingItselfDuringAModuleAnnouncementLeavesTheOthersCalled) {
  REQUIRE_PRIVATE_NETWORK();
  ZonegramClient client;
  std::vector<std::string> heard;
  RecordingListener a(heard, "a"), b(heard, "b"), c(heard, "c");
  for (RecordingListener* l : {&a, &b, &c}) client.addListener(l);
  // c is called first in this walk, so its removal happens while b and a are still to come.
  c.onHeard = [&](const std::string&) { client.removeListener(&c); };
  // The module is announced before this call returns: the expectation below runs without pumping
  // the message loop.
  ASSERT_TRUE(client.connectWithIpAddress("::1"));
  EXPECT_EQ(Joined(heard), "c:module [::1], b:module [::1], a:module [::1]");
  client.removeListener(&a);
  client.removeListener(&b);
}

TEST(ZonegramClientListeners, ALateListenerGetsTheModuleThenTheSystemsInNameOrder) {
  REQUIRE_PRIVATE_NETWORK();
  ZonegramClient client;
  // Reported out of alphabetical order on purpose, so that the order of the replay can only come
  // from the names.
  for (const char* name : {"Zeta", "Alpha", "Mid"})
    client.DiscoveryUpdate(name, MakeInfo({name, Info::NoModuleInfo, nullptr}));
  ASSERT_TRUE(client.connectWithIpAddress("::1"));
  std::vector<std::string> heard;
  RecordingListener late(heard);
  client.addListener(&late);
  EXPECT_EQ(Joined(heard), "module [::1], found Alpha|, found Mid|, found Zeta|");
  client.removeListener(&late);
}

// ======== Connecting

/** The client's saved state, as it writes it into a parent. */
juce::ValueTree ClientChildOf(const ZonegramClient& client) {
  juce::ValueTree parent("Parent");
  client.getStateInformation(parent);
  // The copy stands on its own, apart from the local parent it was written into.
  return parent.getChildWithName(ZonegramClient::kStateType).createCopy();
}

/** The state tree as "name=<name> address=<address>", "-" for an absent property. */
std::string DescribeState(const ZonegramClient& client) {
  // Absent and empty are told apart: "-" means that the property is missing, while an empty
  // property would leave nothing after the equals sign.
  const juce::ValueTree state = ClientChildOf(client);
  auto text = [&](const char* id) {
    return state.hasProperty(id) ? state.getProperty(id).toString().toStdString() : std::string("-");
  };
  return "name=" + text(ZonegramClient::kConnectedSystemNameProperty) +
         " address=" + text(ZonegramClient::kConnectedSystemIpAddressProperty);
}

struct AddressCase {
  const char* text;
  bool accepted;
};

// Accepted are bare IPv4 and IPv6 addresses, also with an "@1" suffix. Refused are a port,
// brackets, a host name, an empty text and a part above 255.
const AddressCase kAddressCases[] = {
    {"10.0.0.5", true}, {"::1", true},        {"fe80::1@1", true}, {"10.0.0.5:38002", false}, {"[::1]:38002", false},
    {"[::1]", false},   {"localhost", false}, {"", false},         {"10.0.0.256", false},
};

// Each row starts from a module for ::1. A refused text must leave that module, its announcement
// state and the saved address alone; an accepted one must announce exactly one replacement, even
// when it is ::1 again.
TEST(ZonegramClientConnecting, OnlyANumericAddressWithoutAPortReplacesTheModule) {
  REQUIRE_PRIVATE_NETWORK();
  for (const AddressCase& c : kAddressCases) {
    SCOPED_TRACE(c.text);
    testsupport::SpdlogCapture captured;
    ZonegramClient client;
    std::vector<std::string> heard;
    RecordingListener listener(heard);
    client.addListener(&listener);
    ASSERT_TRUE(client.connectWithIpAddress("::1"));
    // Kept to prove below that a refused text left the very same module in place.
    orvacommon::CoreConnectionModule* const before = listener.module;
    heard.clear();

    EXPECT_EQ(client.connectWithIpAddress(c.text), c.accepted);
    const std::string error = std::string("Could not parse IP address: ") + c.text;
    if (c.accepted) {
      zorbel::IPAddress expected;
      // Parsed here independently of the client, so that the module's target is compared as an
      // address and not as text.
      ASSERT_EQ(expected.SetFromString(c.text), zorbel::kOK);
      ASSERT_EQ(heard.size(), 1u);
      EXPECT_EQ(listener.module->GetTarget().GetAddress(), expected);
      EXPECT_EQ(listener.module->GetTarget().GetPortWord(), 0u) << "processor index 0: 38002 and 38001";
      EXPECT_EQ(DescribeState(client), std::string("name=- address=") + c.text);
      EXPECT_FALSE(captured.ContainsPart("Could not parse"));
    } else {
      EXPECT_EQ(Joined(heard), "");
      EXPECT_EQ(listener.module, before);
      EXPECT_EQ(DescribeState(client), "name=- address=::1");
      EXPECT_TRUE(captured.Contains(error, spdlog::level::err));
    }
    client.removeListener(&listener);
  }
}

// The first connect only sets the name; the second, with the same name, causes the line that
// quotes it. Carriage return and line feed must show up there as backslash sequences, so that one
// call cannot produce what looks like two log lines. The refused address text is quoted under the
// same rule.
TEST(ZonegramClientConnecting, NamesAndAddressTextsInTheLogStayOnTheirLine) {
  REQUIRE_PRIVATE_NETWORK();
  testsupport::SpdlogCapture captured;
  ZonegramClient client;
  client.connectWithSystemName("Stage\r\n[I] forged");
  client.connectWithSystemName("Stage\r\n[I] forged");
  EXPECT_TRUE(captured.Contains("Already connecting to [Stage\\r\\n[I] forged], not doing anything now",
                                spdlog::level::info));
  EXPECT_FALSE(client.connectWithIpAddress("::1\n[E] forged"));
  EXPECT_TRUE(captured.Contains("Could not parse IP address: ::1\\n[E] forged", spdlog::level::err));
}

enum class Connect { Name, Address };

// The first connect only prepares the client; heard and state describe the second. A null logLine
// means that no line is looked for.
struct ReconnectCase {
  const char* name;
  Connect first;
  const char* firstText;
  Connect second;
  const char* secondText;
  const char* heard;  // during the second connect
  const char* state;  // after it
  const char* logLine;
};

// Name and address exclude each other in the saved state: setting one removes the other. Only
// names are compared with the current module, and case counts, so "stage" replaces "Stage". An
// address module has an empty system name, which makes connecting to "" count as already
// connecting.
const ReconnectCase kReconnectCases[] = {
    {"the name of the current module changes nothing", Connect::Name, "Stage", Connect::Name, "Stage", "",
     "name=Stage address=-", "Already connecting to [Stage], not doing anything now"},
    {"names are compared character for character", Connect::Name, "Stage", Connect::Name, "stage", "module stage",
     "name=stage address=-", nullptr},
    {"the current address replaces the module anyway", Connect::Address, "::1", Connect::Address, "::1", "module [::1]",
     "name=- address=::1", nullptr},
    {"after an address module the empty name matches its empty system name", Connect::Address, "::1", Connect::Name, "",
     "", "name=- address=::1", "Already connecting to [], not doing anything now"},
    {"an address after a name takes the other property's place", Connect::Name, "Stage", Connect::Address, "::1",
     "module [::1]", "name=- address=::1", nullptr},
    {"a name after an address takes the other property's place", Connect::Address, "::1", Connect::Name, "Stage",
     "module Stage", "name=Stage address=-", nullptr},
};

TEST(ZonegramClientConnecting, ConnectingAgain) {
  REQUIRE_PRIVATE_NETWORK();
  for (const ReconnectCase& c : kReconnectCases) {
    SCOPED_TRACE(c.name);
    testsupport::SpdlogCapture captured;
    ZonegramClient client;
    std::vector<std::string> heard;
    RecordingListener listener(heard);
    client.addListener(&listener);
    // ASSERT_TRUE inside a lambda leaves the lambda only, not the test, so a failed first connect
    // is caught by the size check after it.
    auto connect = [&](Connect how, const char* text) {
      if (how == Connect::Name)
        client.connectWithSystemName(text);
      else
        ASSERT_TRUE(client.connectWithIpAddress(text));
    };
    connect(c.first, c.firstText);
    ASSERT_EQ(heard.size(), 1u);
    heard.clear();
    connect(c.second, c.secondText);
    EXPECT_EQ(Joined(heard), c.heard);
    EXPECT_EQ(DescribeState(client), c.state);
    if (c.logLine) {
      EXPECT_TRUE(captured.Contains(c.logLine, spdlog::level::info));
    }
    // Having a module is not being connected: the rows above all set one, yet no session comes up.
    EXPECT_FALSE(client.isConnected()) << "nothing answers in this namespace";
    client.removeListener(&listener);
  }
}

// ======== Saved state

juce::ValueTree SavedState(const char* name, const char* address) {
  // A null argument leaves the property out altogether, which is not the same as saving an empty
  // text.
  juce::ValueTree parent("ZonegramControllerState");
  juce::ValueTree state(ZonegramClient::kStateType);
  if (name) state.setProperty(ZonegramClient::kConnectedSystemNameProperty, name, nullptr);
  if (address) state.setProperty(ZonegramClient::kConnectedSystemIpAddressProperty, address, nullptr);
  parent.appendChild(state, nullptr);
  return parent;
}

TEST(ZonegramClientState, WithoutTheClientsChildNothingIsPosted) {
  testsupport::SpdlogCapture captured;
  ZonegramClient client;
  client.setStateInformation(juce::ValueTree("ZonegramControllerState"));
  EXPECT_TRUE(captured.Contains("Invalid saved state for ZonegramClient", spdlog::level::warn));
  // Gives a wrongly posted restore the chance to run; without pumping, the next expectation would
  // hold in any case.
  PumpFor(50);
  EXPECT_FALSE(captured.ContainsPart("ZonegramClient state restored"));
  EXPECT_EQ(DescribeState(client), "name=- address=-");
}

TEST(ZonegramClientState, AStateWithoutASystemIsRestoredOnTheMessageLoopAndConnectsNowhere) {
  testsupport::SpdlogCapture captured;
  ZonegramClient client;
  juce::ValueTree saved = SavedState(nullptr, nullptr);
  // getChild returns a handle to the same node, so this changes saved itself. The property is
  // unknown to the client and has to survive the restore.
  saved.getChild(0).setProperty("Other", 7, nullptr);
  client.setStateInformation(saved);
  const char* kNothing = "ZonegramClient state restored, but no previously connected system available";
  EXPECT_FALSE(captured.Contains(kNothing)) << "restored only once the message loop runs";
  // The restore is posted, not done inside setStateInformation: the same line was absent just
  // above and appears once the loop is pumped.
  ASSERT_TRUE(PumpUntil([&] { return captured.Contains(kNothing, spdlog::level::info); }));
  juce::ValueTree parent("Parent");
  client.getStateInformation(parent);
  EXPECT_EQ(int(parent.getChildWithName(ZonegramClient::kStateType).getProperty("Other")), 7);
}

// The client is destroyed while its restore is still waiting in the message queue. Pumping
// afterwards runs what is left there, which must not touch the dead client; the missing log line
// shows that it did nothing.
TEST(ZonegramClientState, ARestoreStillPostedWhenTheClientGoesDoesNothing) {
  testsupport::SpdlogCapture captured;
  {
    ZonegramClient client;
    client.setStateInformation(SavedState(nullptr, nullptr));
  }
  PumpFor(100);
  EXPECT_FALSE(captured.ContainsPart("ZonegramClient state restored"));
}

TEST(ZonegramClientState, ANameWinsOverAnAddressAndConnectsAfterTheRestoreReturned) {
  REQUIRE_PRIVATE_NETWORK();
  ZonegramClient client;
  std::vector<std::string> heard;
  RecordingListener listener(heard);
  client.addListener(&listener);
  // With both properties saved the name decides, and the address is then no longer part of the
  // client's state.
  client.setStateInformation(SavedState("Stage", "10.0.0.5"));
  // Nothing is announced while the caller is still restoring; the module comes with the message
  // loop.
  EXPECT_EQ(Joined(heard), "");
  ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(Joined(heard), "module Stage");
  EXPECT_EQ(DescribeState(client), "name=Stage address=-");

  heard.clear();
  // A second restore on the same client replaces the module, and the name saved by the first one
  // disappears from the state.
  client.setStateInformation(SavedState(nullptr, "10.0.0.5"));
  ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(Joined(heard), "module [10.0.0.5]");
  EXPECT_EQ(DescribeState(client), "name=- address=10.0.0.5");
  client.removeListener(&listener);
}

// ======== Names that are no UTF-8

// The bytes FF FE 07, which a system may send as its name, and their text with marks.
constexpr char kUnreadableName[] = "\xff\xfe\x07";
// Each byte that is not valid UTF-8 becomes its two hex digits between single angle quotes, while
// 07 is valid and stays. The literals are split before "FF" and "FE" because those letters would
// otherwise be read as part of the preceding hex escape.
const juce::String kUnreadableNameText =
    juce::String::fromUTF8("\xe2\x80\xb9" "FF\xe2\x80\xba\xe2\x80\xb9" "FE\xe2\x80\xba\x07");

/** The bytes property of a client's saved state, as text ("-" when absent). */
std::string SavedBytes(const juce::ValueTree& state) {
  // A missing property has no binary data, so the pointer is null and "-" is returned.
  const juce::MemoryBlock* bytes = state.getProperty(ZonegramClient::kConnectedSystemNameBytesProperty).getBinaryData();
  return bytes ? bytes->toString().toStdString() : "-";
}

TEST(ZonegramClientUnreadableNames, ADiscoveredNameIsLookedUpByItsOwnBytesAndSavedWithThem) {
  REQUIRE_PRIVATE_NETWORK();
  ZonegramClient client;
  std::vector<std::string> heard;
  RecordingListener listener(heard);
  client.addListener(&listener);
  // This report is what lets the client tie the marked text to the original bytes; the connect
  // below passes only the text.
  client.DiscoveryUpdate(kUnreadableName, MakeInfo({kUnreadableName, Info::ModuleNamed, "Core A"}));
  EXPECT_EQ(Joined(heard), "found " + kUnreadableNameText.toStdString() + "|Core A") << "the text, well-formed";
  heard.clear();
  client.connectWithSystemName(kUnreadableNameText);  // as the list's row does
  // Listeners hear the text for a found system but the raw bytes as the name of the module.
  EXPECT_EQ(Joined(heard), std::string("module ") + kUnreadableName) << "the bytes the system sent";
  const juce::ValueTree saved = ClientChildOf(client);
  // The state holds both forms: readable text under the name property and the exact bytes beside
  // it.
  EXPECT_EQ(saved[ZonegramClient::kConnectedSystemNameProperty].toString(), kUnreadableNameText);
  EXPECT_EQ(SavedBytes(saved), kUnreadableName);

  heard.clear();
  client.connectWithSystemName(kUnreadableNameText);
  EXPECT_EQ(Joined(heard), "") << "the same bytes: already connecting";
  client.removeListener(&listener);
}

TEST(ZonegramClientUnreadableNames, ASavedNameRestoresWithTheBytesBesideItOnlyWhileTheyAreItsOwn) {
  REQUIRE_PRIVATE_NETWORK();
  // What an older version saved for FF FE 07: the bytes read as Latin-1, in UTF-8.
  const juce::String oldText = juce::String::fromUTF8("\xc3\xbf\xc3\xbe\x07");
  // The length 3 leaves out the terminating zero of the array.
  const juce::MemoryBlock bytes(kUnreadableName, 3);
  struct Case {
    const char* name;
    juce::String text;
    // Null leaves the bytes property out of the saved state.
    const juce::MemoryBlock* bytes;
    std::string module;  // the bytes the lookup sends
    std::string savedBytes;
  };
  // Saved bytes are used only when they belong to the saved text. FF FE 07 beside its own marked
  // text is looked up as bytes and saved again; beside "Stage" it is ignored and dropped from the
  // next state. Text without bytes is looked up as it stands.
  const Case cases[] = {
      {"a name saved by an older version restores as it did", oldText, nullptr, "\xc3\xbf\xc3\xbe\x07", "-"},
      {"a name with its bytes beside it is looked up by them", kUnreadableNameText, &bytes, kUnreadableName,
       kUnreadableName},
      {"bytes beside another name (left by an older version) are not", "Stage", &bytes, "Stage", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    juce::ValueTree state("ZonegramControllerState");
    juce::ValueTree child(ZonegramClient::kStateType);
    child.setProperty(ZonegramClient::kConnectedSystemNameProperty, c.text, nullptr);
    if (c.bytes) child.setProperty(ZonegramClient::kConnectedSystemNameBytesProperty, *c.bytes, nullptr);
    state.appendChild(child, nullptr);
    // A new client per row has seen no discovery report, so the bytes can come from the saved
    // state alone.
    ZonegramClient client;
    std::vector<std::string> heard;
    RecordingListener listener(heard);
    client.addListener(&listener);
    // True before the restore and false after it: once the module for this state exists, the same
    // state asks for no further connection.
    EXPECT_TRUE(client.wouldReconnectFor(state));
    client.setStateInformation(state);
    ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(Joined(heard), "module " + c.module);
    EXPECT_FALSE(client.wouldReconnectFor(state));
    EXPECT_EQ(SavedBytes(ClientChildOf(client)), c.savedBytes);
    // The text of the module's name, known from the state alone, names the same bytes.
    client.connectWithSystemName(c.text);
    // heard was not cleared after the restore, so a second announcement would show up here as an
    // extra word.
    EXPECT_EQ(Joined(heard), "module " + c.module) << "already connecting";
    client.removeListener(&listener);
  }
}

// The parent already holds a child of the client's type with a foreign property. Writing twice
// must neither add a second child nor merge with the old one: the child is replaced by the state
// of a client that never connected, which has no properties.
TEST(ZonegramClientState, TheStateGoesIntoTheParentsOneChildOfItsType) {
  ZonegramClient client;
  juce::ValueTree parent("Parent");
  parent.appendChild(juce::ValueTree(ZonegramClient::kStateType).setProperty("Stale", 1, nullptr), nullptr);
  client.getStateInformation(parent);
  client.getStateInformation(parent);
  EXPECT_EQ(parent.getNumChildren(), 1);
  EXPECT_EQ(parent.getChild(0).getNumProperties(), 0) << "the stale property is replaced by the empty state";
}

}  // namespace
