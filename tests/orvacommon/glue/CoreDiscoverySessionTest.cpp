// The UDP session of one discovery destination: which datagrams count as replies and what "source"
// they carry, and the datagrams it sends and reads, over a socket pair on ::1 (unicast loopback:
// nothing leaves the machine, nothing joins a group).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "DiscoveryTestSupport.h"
#include "dataio/PacketDataIO.h"
#include "glue/CoreDiscoveryManagerSession.h"
#include "glue/CoreDiscoverySession.h"
#include "net/SocketFunctions.h"
#include "reflector/ReflectServer.h"
#include "settings/CoreSettings.h"
#include "support/ScopedEnvironment.h"
#include "util/ByteBuffer.h"
#include "zorbel/message/LogCapture.h"

using namespace discoverytest;
using orvacommon::CoreDiscoveryManagerSession;
using orvacommon::CoreDiscoveryModule;
using orvacommon::CoreDiscoverySession;

namespace {

// The vector is given its full size first because Flatten takes only a pointer and writes
// FlattenedSize() bytes there. The result is what a bare datagram of this message holds, so tests
// can compare it byte for byte.
std::vector<uint8> Flat(const Message& m) {
  std::vector<uint8> bytes(m.FlattenedSize());
  m.Flatten(bytes.data());
  return bytes;
}

// The interface index has to be set on the address before it is paired with the port. It shows up
// in the expected texts: index 4 on fe80::1 with port 36000 reads "[fe80::1@4]:36000".
IPAddressAndPort Endpoint(const char* address, uint32 index, uint16 port) {
  IPAddress ip = ParseIPAddress(address);
  ip.SetInterfaceIndex(index);
  return IPAddressAndPort(ip, port);
}

TEST(CoreDiscoverySession, TakesRepliesWithASerialNumberAndNamesTheirRealSender) {
  const IPAddressAndPort linkLocal = Endpoint("fe80::1", 4, 36000);
  MessageRef withSerial = MakeReply(1001, "Stage", "Core A");
  // The ping gets a valid int32 serial number too, so that its message code is the only thing that
  // can get it refused.
  MessageRef ping = GetMessageFromPool(orvacommon::kDiscoveryPingCode);
  (void)ping()->AddInt32(orvacommon::kDiscoveryReplySerialNumberField, 1001);
  MessageRef noSerial = MakeReply(1, "Stage");
  (void)noSerial()->RemoveField(orvacommon::kDiscoveryReplySerialNumberField);
  // The int32 field is removed before the int64 one is added under the same name. The value 1001
  // would be fine, so the case turns on the field's type alone.
  MessageRef wideSerial = MakeReply(1, "Stage");
  (void)wideSerial()->RemoveField(orvacommon::kDiscoveryReplySerialNumberField);
  (void)wideSerial()->AddInt64(orvacommon::kDiscoveryReplySerialNumberField, 1001);
  // This sender fills in the source field itself, with an address that is not its own. The parsed
  // reply must carry the address the datagram came from instead.
  MessageRef claimsText = MakeReply(1001, "Stage");
  (void)claimsText()->AddString(orvacommon::kDiscoveryReplySourceField, "[fe80::dead@9]:1");
  MessageRef claimsNumber = MakeReply(1001, "Stage");
  (void)claimsNumber()->AddInt32(orvacommon::kDiscoveryReplySourceField, 7);

  // Three bytes are taken off the end of a message that is otherwise accepted, so the start still
  // looks right and only the missing tail can give it away.
  std::vector<uint8> cut = Flat(*withSerial());
  cut.resize(cut.size() - 3);
  const std::vector<uint8> junk = {'n', 'o', 't', ' ', 'a', ' ', 'M', 's', 'g'};

  struct Case {
    const char* what;
    std::vector<uint8> bytes;
    IPAddressAndPort sender;
    const char* source;  // null: not a reply
  };
  const Case cases[] = {
      {"a reply from a link-local sender", Flat(*withSerial()), linkLocal, "[fe80::1@4]:36000"},
      {"an IPv4-mapped sender in dotted form", Flat(*withSerial()), Endpoint("::ffff:10.0.0.5", zorbel::kNoInterfaceIndex, 36001),
       "10.0.0.5:36001"},
      {"the sender's own text in source is replaced", Flat(*claimsText()), linkLocal, "[fe80::1@4]:36000"},
      {"a source of another type is replaced", Flat(*claimsNumber()), linkLocal, "[fe80::1@4]:36000"},
      {"not a Message", junk, linkLocal, nullptr},
      {"a cut Message", cut, linkLocal, nullptr},
      {"not a reply", Flat(*ping()), linkLocal, nullptr},
      {"a reply without sernum", Flat(*noSerial()), linkLocal, nullptr},
      {"a reply with an int64 sernum", Flat(*wideSerial()), linkLocal, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sender is passed in separately, as the socket would report it, so link-local and
    // IPv4-mapped senders can be tested without such addresses on the machine.
    const MessageRef reply = CoreDiscoverySession::ParseReply(c.bytes.data(), uint32(c.bytes.size()), c.sender);
    if (c.source == nullptr) {
      EXPECT_EQ(reply(), nullptr);
      continue;
    }
    ASSERT_NE(reply(), nullptr);
    // Exactly one item shows that a source sent along was replaced. Had the real one been added
    // behind it, the count would be 2 and readers of the first item would get the sender's claim.
    EXPECT_EQ(reply()->CountFieldItems(orvacommon::kDiscoveryReplySourceField), 1u);
    EXPECT_STREQ(reply()->GetString(orvacommon::kDiscoveryReplySourceField).GetChars(), c.source);
    EXPECT_STREQ(reply()->GetString(orvacommon::kDiscoveryReplySystemNameField).GetChars(), "Stage");
  }
}

/** A discovery session whose destination is a plain UDP socket of the test on ::1, added to a
 *  server that never runs its loop: the test calls its output and input steps. */
class LoopbackSession : public ::testing::Test {
 protected:
  // The peer is bound first because the session needs its port as destination. Binding to port 0
  // lets the system pick a free one, handed back through the pointer, so tests running side by
  // side do not collide.
  void SetUp() override {
    peer = CreateUDPSocket();
    ASSERT_NE(peer(), nullptr);
    uint16 peerPort = 0;
    ASSERT_TRUE(BindUDPSocket(peer, 0, &peerPort, &kLocalhostIPv6Address).IsOK());
    // Without this a read with nothing waiting would block for good, and the limited wait in
    // ReceiveAtPeer would never reach its end.
    ASSERT_TRUE(SetSocketBlockingEnabled(peer, false).IsOK());

    ConstSocketRef own = CreateUDPSocket();
    ASSERT_NE(own(), nullptr);
    (void)SetSocketReceiveBufferSize(own, CoreDiscoverySession::kSocketReceiveBufferSize);
    // The chosen port is kept in ownPort, the address to which the peer's datagrams are sent
    // later.
    ASSERT_TRUE(BindUDPSocket(own, 0, &ownPort, &kLocalhostIPv6Address).IsOK());

    session = new CoreDiscoverySession(IPAddressAndPort(kLocalhostIPv6Address, peerPort), &manager);
    // The reference made here takes over the new session, so the plain pointer in the fixture must
    // not be deleted and is good only as long as the server keeps the session.
    ASSERT_TRUE(server.AddNewSession(AbstractReflectSessionRef(session), own).IsOK());
  }
  // The session was given a pointer to the manager, so the server lets go of it here, while the
  // manager and the module still exist.
  void TearDown() override { server.Cleanup(); }

  void SendToSession(const Message& m) { SendBytesToSession(Flat(m)); }
  void SendBytesToSession(const std::vector<uint8>& bytes) {
    // A datagram is sent whole or not at all, so anything but the full size is a failure. The
    // assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(SendDatagram(peer, bytes.data(), uint32(bytes.size()), false, kLocalhostIPv6Address, ownPort),
              int32(bytes.size()));
  }
  /** Waits (a little) for the next datagram at the peer; empty when none came. */
  std::vector<uint8> ReceiveAtPeer() {
    std::vector<uint8> buffer(8192);
    // At most 200 tries with a pause of 1 ms after each, so a missing datagram costs roughly 0.2
    // seconds before the empty result is returned.
    for (int i = 0; i < 200; i++) {
      const int32 n = ReceiveDatagram(peer, buffer.data(), uint32(buffer.size()), false);
      if (n > 0) return std::vector<uint8>(buffer.begin(), buffer.begin() + n);
      usleep(1000);
    }
    return {};
  }
  /** Waits (a little) until the session's socket has something to read. */
  void AwaitInput() { usleep(20000); }

  // The order of these members matters: the module takes the mechanism's address and the manager
  // takes the module's implementation, so each must be built after the one it uses. Destruction
  // runs the other way, with the server going before all three.
  TestCallbackMechanism mechanism;
  CoreDiscoveryModule module{&mechanism};
  CoreDiscoveryManagerSession manager{module.GetImplementation(), 500000};
  ReflectServer server;
  CoreDiscoverySession* session = nullptr;  // held by the server
  ConstSocketRef peer;
  uint16 ownPort = 0;
};

TEST_F(LoopbackSession, SendsEachPingAsOneBareDatagram) {
  MessageRef ping = GetMessageFromPool(orvacommon::kDiscoveryPingCode);
  (void)ping()->AddInt32(orvacommon::kDiscoveryPingTypeField, orvacommon::kDiscoveryPingType);
  // The same message is queued twice. The session must send it twice, neither merging the two nor
  // joining them in one datagram.
  session->ReceiveMessageFromSession(manager, ping, nullptr);
  session->ReceiveMessageFromSession(manager, ping, nullptr);

  EXPECT_EQ(session->DoOutput(0), 0) << "no budget, nothing sent";
  // The return value counts the bytes of both pings, which also shows that the call with no budget
  // left the two in the queue.
  EXPECT_EQ(session->DoOutput(AbstractReflectSession::kNoByteLimit), int32(2 * ping()->FlattenedSize()));
  // Equality with the flattened message means that nothing, such as a length header, is put before
  // it on the wire.
  EXPECT_EQ(ReceiveAtPeer(), Flat(*ping()));
  EXPECT_EQ(ReceiveAtPeer(), Flat(*ping()));
  EXPECT_FALSE(session->HasBytesToOutput());
}

TEST_F(LoopbackSession, HandsOnlyValidRepliesToTheManagerAndWarnsOncePerSender) {
  MessageRef other = GetMessageFromPool(FourCC("!Pr7"));
  // Good and bad datagrams alternate, so a refused one must not stop the reading of those behind
  // it. The second bad one has another code but the same sender, and so must stay without a
  // warning.
  SendToSession(*MakeReply(7, "Stage", "a"));
  SendToSession(*other());
  SendToSession(*MakeReply(8, "Stage", "b"));
  SendToSession(*GetMessageFromPool(FourCC("junk"))());
  AwaitInput();

  // The capture has to exist before DoInput, which is where the warning is logged.
  testsupport::LogCapture capture;
  EXPECT_GT(session->DoInput(*session, AbstractReflectSession::kNoByteLimit), 0);
  const std::string peerText = session->GetDestination().ToString(true, true).GetChars();
  std::vector<std::string> warnings;
  for (const std::string& line : capture.Lines())
    if (line.find("Ignoring") != std::string::npos) warnings.push_back(line);
  ASSERT_EQ(warnings.size(), 1u) << "one warning for the peer, however often it sends";
  // The peer's address is expected twice because the one socket plays both parts: it is the sender
  // of the datagram and the destination the session serves.
  EXPECT_NE(warnings[0].find("CoreDiscoverySession:  Ignoring " + std::to_string(other()->FlattenedSize()) +
                             " bytes from " + peerText + " on [" + peerText + "]: not a discovery reply"),
            std::string::npos)
      << warnings[0];
  // Both replies come from one address and name the same system, yet they stay two records, so
  // address and system name alone do not identify a record.
  ASSERT_EQ(manager.GetRecords().GetCount(), 2u);
  for (HashtableIterator<orvacommon::DiscoveryRecordKey, orvacommon::DiscoveryRecord> it(manager.GetRecords());
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    EXPECT_EQ(it.GetKey().GetDestination(), session->GetDestination());
    EXPECT_EQ(it.GetKey().GetSource().GetIPAddress(), kLocalhostIPv6Address);
    EXPECT_EQ(it.GetKey().GetSource(), session->GetDestination()) << "the peer both receives and answers";
    EXPECT_STREQ(it.GetValue().reply()->GetString(orvacommon::kDiscoveryReplySourceField).GetChars(),
                 session->GetDestination().ToString(true, true).GetChars());
  }
  EXPECT_TRUE(manager.IsChangePending());
}

TEST_F(LoopbackSession, ReadsNoMoreThanItsBudgetAllows) {
  SendToSession(*MakeReply(7, "Stage"));
  SendToSession(*MakeReply(8, "Stage"));
  AwaitInput();
  // A datagram cannot be read in parts, so a budget of a single byte still takes one whole reply
  // and reports its full size. The budget then being used up, the second reply waits for the next
  // call.
  EXPECT_EQ(session->DoInput(*session, 1), int32(MakeReply(7, "Stage")()->FlattenedSize()));
  EXPECT_EQ(manager.GetRecords().GetCount(), 1u);
  EXPECT_GT(session->DoInput(*session, AbstractReflectSession::kNoByteLimit), 0);
  EXPECT_EQ(manager.GetRecords().GetCount(), 2u);
}

TEST_F(LoopbackSession, AFloodIsReadInTurnsSoThatTheLoopServesTheOthers) {
  const uint32 sent = CoreDiscoverySession::kMaxDatagramsPerInput + 5;
  // Each datagram is one byte long, so the byte count DoInput returns is also the number of
  // datagrams read. They are no valid replies, but they count towards the limit all the same.
  for (uint32 i = 0; i < sent; i++) SendBytesToSession({uint8(i)});
  AwaitInput();
  EXPECT_EQ(session->DoInput(*session, AbstractReflectSession::kNoByteLimit),
            int32(CoreDiscoverySession::kMaxDatagramsPerInput));
  // The first call stopped at its limit despite the unlimited byte budget. The 5 sent beyond that
  // limit were still in the socket and come with the second call.
  EXPECT_EQ(session->DoInput(*session, AbstractReflectSession::kNoByteLimit), 5);
}

TEST_F(LoopbackSession, TakesRepliesUpToTheLargestDatagram) {
  // A system whose reply is long (a long module name, many modules) is listed like any other, up
  // to the largest datagram a UDP socket takes.
  struct Case {
    const char* what;
    uint32 size;  // the reply, padded to this size
  };
  const Case cases[] = {
      {"a reply of a little more than 4096 bytes", 4097},
      {"a reply with a long module name", 20000},
      {"a reply of the largest datagram", CoreDiscoverySession::kMaxDatagramSize},
  };
  // Raised before each use, giving 101, 102 and 103, so that every case makes a new record and
  // does not update an earlier one.
  int32 serial = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageRef padded = MakeReply(++serial, "Stage");  // a module of its own per case
    (void)padded()->AddString("pad", "");
    // Measured with the pad field already in the message, so its name and overhead are counted. If
    // the reply came to 200 bytes here, the 4097 case would need 3897 characters of padding.
    const uint32 room = c.size - padded()->FlattenedSize();
    (void)padded()->ReplaceString(false, "pad", 0, std::string(room, 'x').c_str());
    ASSERT_EQ(padded()->FlattenedSize(), c.size);

    // The fixture's manager keeps the records of the earlier cases, so only the difference is
    // checked.
    const uint32 before = manager.GetRecords().GetCount();
    SendToSession(*padded());
    AwaitInput();
    EXPECT_EQ(session->DoInput(*session, AbstractReflectSession::kNoByteLimit), int32(c.size));
    EXPECT_EQ(manager.GetRecords().GetCount() - before, 1u);
  }
}

/** Datagrams longer than the buffer it is given: each fills the whole buffer, as a socket does with
 *  a datagram that arrives cut short. */
class CutDatagramsDataIO : public zorbel::PacketDataIO {
 public:
  explicit CutDatagramsDataIO(std::vector<IPAddressAndPort> senders) : mSenders(std::move(senders)) {}
  uint32 GetMaximumPacketSize() const override { return 0xFFFF; }
  const IPAddressAndPort& GetPacketSendDestination() const override { return mDestination; }
  status_t SetPacketSendDestination(const IPAddressAndPort& d) override {
    mDestination = d;
    return zorbel::kOK;
  }
  // Returns 0 once every sender has had its turn, which tells the session that there is nothing
  // more to read.
  int32 ReadFrom(void* buffer, uint32 size, IPAddressAndPort& retSource) override {
    if (mNext >= mSenders.size()) return 0;
    // The serial number starts at 1 and differs each time, so each of these would become a record
    // if the session looked only at the first bytes.
    const std::vector<uint8> reply = Flat(*MakeReply(int32(mNext) + 1, "Stage"));
    memset(buffer, 0, size);
    memcpy(buffer, reply.data(), std::min<size_t>(reply.size(), size));  // a whole reply, and more behind
    retSource = mSenders[mNext++];
    // Reporting the whole buffer as filled, whatever the reply's length, is the only sign of a cut
    // datagram that the session gets.
    return int32(size);
  }
  int32 WriteTo(const void*, uint32 size, const IPAddressAndPort&) override { return int32(size); }
  void FlushOutput() override {}
  void Shutdown() override {}
  // No real socket stands behind this object. That is enough here because the test calls DoInput
  // itself and never waits for a socket to become ready.
  const ConstSocketRef& GetReadSelectSocket() const override { return zorbel::GetNullSocketRef(); }
  const ConstSocketRef& GetWriteSelectSocket() const override { return zorbel::GetNullSocketRef(); }

 private:
  std::vector<IPAddressAndPort> mSenders;
  size_t mNext = 0;
  IPAddressAndPort mDestination;
};

TEST_F(LoopbackSession, ADatagramCutShortIsIgnoredAndLoggedOnce) {
  // Its first bytes may hold a whole reply, but the rest is lost: it counts for nothing. However
  // many come, and from however many senders, one line says so.
  const std::vector<IPAddressAndPort> senders = {Endpoint("fe80::1", 4, 36000), Endpoint("fe80::2", 4, 36000),
                                                 Endpoint("fe80::1", 4, 36000)};
  // Takes the place of the session's UDP socket, so the datagrams come from the list of senders
  // and the peer plays no part in this test.
  session->GetGateway()()->SetDataIO(DataIORef(new CutDatagramsDataIO(senders)));
  testsupport::LogCapture capture;
  // The extra byte per datagram is the session's room for telling the two apart: a datagram of the
  // largest size leaves it unused, a longer one fills it. Three senders give three times that
  // size.
  EXPECT_EQ(session->DoInput(*session, AbstractReflectSession::kNoByteLimit),
            int32(senders.size() * (CoreDiscoverySession::kMaxDatagramSize + 1)));
  EXPECT_EQ(manager.GetRecords().GetCount(), 0u);
  std::vector<std::string> lines;
  for (const std::string& line : capture.Lines())
    if (line.find("CoreDiscoverySession:") != std::string::npos) lines.push_back(line);
  // The second sender differs from the first and still adds no line, unlike the warning about
  // invalid replies, which is kept per sender.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("CoreDiscoverySession:  Ignoring a datagram from [fe80::1@4]:36000 on [" +
                          std::string(session->GetDestination().ToString(true, true).GetChars()) + "]: longer than " +
                          std::to_string(CoreDiscoverySession::kMaxDatagramSize) + " bytes, it arrived cut short"),
            std::string::npos)
      << lines[0];
}

TEST_F(LoopbackSession, TheDebugSwitchPrintsEveryDatagram) {
  testsupport::ScopedEnvironment env;
  env.Set(orvacommon::kSettingsBaseNameVariable, nullptr);
  // It must be a writable array, since mkdtemp replaces the X characters in place. From then on it
  // holds the real path of the folder.
  char pattern[] = "/tmp/zgl-discovery-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home(pattern);
  std::filesystem::create_directories(home / "Pellory_Settings");
  // The stream is a temporary, closed at the end of this statement, so the file is in place before
  // the settings are pointed at the folder.
  std::ofstream(home / "Pellory_Settings" / "debug_discovery") << "";
  orvacommon::ResetSettingsForTesting(pattern);
  ASSERT_TRUE(orvacommon::IsDiscoveryDebugOutputEnabled());

  MessageRef ping = GetMessageFromPool(orvacommon::kDiscoveryPingCode);
  session->ReceiveMessageFromSession(manager, ping, nullptr);
  SendToSession(*MakeReply(7, "Stage"));
  AwaitInput();
  ::testing::internal::CaptureStdout();
  (void)session->DoOutput(AbstractReflectSession::kNoByteLimit);
  (void)session->DoInput(*session, AbstractReflectSession::kNoByteLimit);
  // Ends the capture, which began only after the datagrams were set up, so the text comes from the
  // one DoOutput and the one DoInput call.
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // The settings are reset before the folder is removed, so that later tests do not work with a
  // path that is gone.
  orvacommon::ResetSettingsForTesting(nullptr);
  std::filesystem::remove_all(home);

  const std::string destination = session->GetDestination().ToString(true, true).GetChars();
  EXPECT_NE(printed.find(" send " + std::to_string(ping()->FlattenedSize()) + " bytes of discovery-ping to " +
                         destination + "\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find(" read " + std::to_string(MakeReply(7, "Stage")()->FlattenedSize()) +
                         " bytes of multicast-reply data from " + destination + "\n"),
            std::string::npos)
      << printed;
  // Position 0, not merely a match: the output must begin with the class name and the object's
  // address, with nothing printed ahead of them.
  EXPECT_EQ(printed.find("CoreDiscoverySession 0x"), 0u) << printed;
}

}  // namespace
