// Accept factories: listening on a free port, accepting and denying connections, replacing and
// removing factories.
#include <gtest/gtest.h>

#include "ReflectorTestSupport.h"

using namespace zorbel;
using namespace reflectortest;

namespace {

// Times are in microseconds, so 10 * kMillis is 10 ms.
constexpr uint64 kMillis = 1000;

// Records what the server does with it, so that a test can look at the calls afterwards. It
// answers each client with a new RecordingSession, or with an empty reference when it is set to
// deny.
class TestFactory : public ReflectSessionFactory {
 public:
  explicit TestFactory(bool deny = false) : mDeny(deny) {}

  AbstractReflectSessionRef CreateSession(const String& clientText, const IPAddressAndPort& acceptedAt) override {
    // Noted before the denial is decided, so a denied client leaves its text here too. The first
    // test relies on that to see that the denial has happened.
    clientTexts.push_back(clientText.GetChars());
    arrivals.push_back(acceptedAt);
    if (mDeny) return AbstractReflectSessionRef();
    RecordingSessionRef s(new RecordingSession);
    sessions.push_back(s);
    return s;
  }
  status_t AttachedToServer() override {
    attaches++;
    return ReflectSessionFactory::AttachedToServer();
  }
  void AboutToDetachFromServer() override {
    detaches++;
    ReflectSessionFactory::AboutToDetachFromServer();
  }

  int attaches = 0, detaches = 0;
  std::vector<std::string> clientTexts;
  std::vector<IPAddressAndPort> arrivals;
  // These references keep the sessions alive after the server has let go of them, so their state
  // can still be checked after Cleanup().
  std::vector<RecordingSessionRef> sessions;

 private:
  bool mDeny;
};

typedef Ref<TestFactory> TestFactoryRef;

}  // namespace

TEST(AcceptFactoryTest, FactoriesOnPortZeroReportTheirPortAndAcceptOrDeny) {
  ReflectServer server;
  TestFactoryRef accepting(new TestFactory), denying(new TestFactory(true));
  uint16 acceptPort = 0, denyPort = 0;
  // Port 0 lets the system choose a free port, and the port chosen is written to acceptPort.
  ASSERT_TRUE(server.PutAcceptFactory(0, accepting, kInvalidIPAddress, &acceptPort).IsOK());
  ASSERT_TRUE(server.PutAcceptFactory(0, denying, kInvalidIPAddress, &denyPort).IsOK());
  ASSERT_NE(acceptPort, 0);
  ASSERT_NE(denyPort, 0);
  EXPECT_NE(acceptPort, denyPort);
  // The key holds the port actually opened, not the 0 asked for. kInvalidIPAddress in it stands
  // for all interfaces.
  EXPECT_TRUE(server.GetFactories().ContainsKey(IPAddressAndPort(kInvalidIPAddress, acceptPort)));
  EXPECT_TRUE(server.GetFactories().ContainsKey(IPAddressAndPort(kInvalidIPAddress, denyPort)));
  EXPECT_TRUE(accepting()->IsFullyAttachedToServer());
  EXPECT_EQ(accepting()->GetOwner(), &server);

  // Declared outside the script so that the client ends stay open after the loop. The accepted
  // session is expected to be connected still.
  ConstSocketRef toAccepting, toDenying;
  Ref<ScriptSession> script(new ScriptSession(10 * kMillis, [&](ScriptSession&) {
    // Connects on the first call only, when the loop is already running. Later calls find the
    // socket set and just check for progress.
    if (!toAccepting()) {
      toAccepting = Connect(ParseIPAddress("::1"), acceptPort);
      toDenying = Connect(ParseIPAddress("::1"), denyPort);
    }
    // True keeps the script going. The denying factory never has a session, so its recorded client
    // text is what shows that it was asked.
    return accepting()->sessions.empty() || denying()->clientTexts.empty();
  }));
  ASSERT_TRUE(server.AddNewSession(script).IsOK());

  LogCapture log;
  EXPECT_TRUE(server.ServerProcessLoop().IsOK());
  // Stops here if the loop ended by time-out, since the checks below index lists that could then
  // be empty.
  ASSERT_FALSE(script()->timedOut);

  ASSERT_EQ(accepting()->sessions.size(), 1u);
  const RecordingSessionRef& s = accepting()->sessions[0];
  EXPECT_EQ(accepting()->arrivals[0].GetPort(), acceptPort);
  EXPECT_FALSE(accepting()->clientTexts[0].empty());
  // The session keeps the key of its factory, with no particular interface, while the denial
  // message below names the interface the client came in on, ::1.
  EXPECT_EQ(s()->GetAcceptedAt(), IPAddressAndPort(kInvalidIPAddress, acceptPort));
  EXPECT_TRUE(s()->IsConnected());
  EXPECT_TRUE(s()->WasConnected());
  EXPECT_TRUE(s()->IsFullyAttachedToServer());
  const std::string description = s()->GetSessionDescriptionString().GetChars();
  EXPECT_NE(description.find(" at ["), std::string::npos) << description;
  // The closing bracket makes the match exact: without it, port 4000 would also be found in
  // ":40001]".
  EXPECT_NE(description.find(":" + std::to_string(acceptPort) + "]"), std::string::npos) << description;

  const std::string denied = "Session creation denied for [" + denying()->clientTexts[0] + "] on port " +
                             std::to_string(denyPort) + " on interface [::1].\n";
  EXPECT_TRUE(log.Contains(denied)) << log.All();

  // Cleanup detaches factories and sessions alike. The test's own references keep the objects
  // valid for the checks that follow.
  server.Cleanup();
  EXPECT_EQ(accepting()->detaches, 1);
  EXPECT_EQ(accepting()->GetOwner(), nullptr);
  EXPECT_EQ(server.GetFactories().GetCount(), 0u);
  EXPECT_EQ(s()->GetOwner(), nullptr);
}

TEST(AcceptFactoryTest, ReplacingAndRemovingFactories) {
  ReflectServer server;
  TestFactoryRef first(new TestFactory), second(new TestFactory), shared(new TestFactory);

  EXPECT_EQ(server.PutAcceptFactory(0, TestFactoryRef()), kBadArgument);
  EXPECT_EQ(server.RemoveAcceptFactory(1), kDataNotFound);

  // A factory on the same key replaces the old one, which is detached at once.
  uint16 port = 0;
  ASSERT_TRUE(server.PutAcceptFactory(0, first, kInvalidIPAddress, &port).IsOK());
  // Uses the port the first call was given, so both calls have the same key. Another 0 would open
  // a second port and replace nothing.
  ASSERT_TRUE(server.PutAcceptFactory(port, second, kInvalidIPAddress).IsOK());
  EXPECT_EQ(first()->detaches, 1);
  EXPECT_FALSE(first()->IsFullyAttachedToServer());
  EXPECT_EQ(first()->GetOwner(), nullptr);
  EXPECT_EQ(*server.GetFactories().FindValue(IPAddressAndPort(kInvalidIPAddress, port)), second);

  // One factory on two ports stays attached until its last port goes.
  uint16 portA = 0, portB = 0;
  ASSERT_TRUE(server.PutAcceptFactory(0, shared, kInvalidIPAddress, &portA).IsOK());
  ASSERT_TRUE(server.PutAcceptFactory(0, shared, kInvalidIPAddress, &portB).IsOK());
  EXPECT_TRUE(server.RemoveAcceptFactory(portA).IsOK());
  // The entry for portB still uses the factory, so removing portA must not detach it.
  EXPECT_EQ(shared()->GetOwner(), &server);
  EXPECT_TRUE(server.RemoveAcceptFactory(portB).IsOK());
  EXPECT_EQ(shared()->GetOwner(), nullptr);

  // The removed factories live until the end of the iteration: the server still holds them.
  EXPECT_GT(first()->GetRefCount(), 1u);
  // Called by hand because no loop runs in this test.
  EXPECT_TRUE(server.ClearLameDucks().IsOK());
  EXPECT_EQ(first()->GetRefCount(), 1u);

  // The second factory was never removed, so it is Cleanup that has to detach it.
  server.Cleanup();
  EXPECT_EQ(second()->GetOwner(), nullptr);
}

TEST(AcceptFactoryTest, TheListeningReportAtStartUp) {
  logtest::SinkLevelGuard levels;  // the report is made only when debug lines are admitted somewhere
  (void)SetConsoleLogLevel(ZORBEL_LOG_DEBUG);

  ReflectServer server;
  uint16 port = 0;
  ASSERT_TRUE(server.PutAcceptFactory(0, TestFactoryRef(new TestFactory), kInvalidIPAddress, &port).IsOK());
  // Starts after the factory was put in place, so the lines checked below come from the loop's
  // start or later.
  LogCapture log;
  // Asked to end before it starts, the loop still makes its start-up report and then returns at
  // once.
  server.EndServer();
  EXPECT_TRUE(server.ServerProcessLoop().IsOK());
  server.Cleanup();

  // The space after the number keeps a shorter port from matching the start of a longer one.
  EXPECT_TRUE(log.Contains("ZORBEL is listening on port " + std::to_string(port) + " ")) << log.All();
  EXPECT_TRUE(log.Contains("on all network interfaces.\n"));
  // Which of the two lines appears depends on whether the host lets its interfaces be listed, so
  // either will do.
  EXPECT_TRUE(log.Contains("This host's network interface addresses are as follows:\n") ||
              log.Contains("Could not retrieve this server's network interface addresses list."));
}
