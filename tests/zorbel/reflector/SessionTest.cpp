// Sessions outside a running loop: ids, names, descriptions, the defaults of a session without a
// gateway, connection-loss decisions, pulse times and the attach paths of the server.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ReflectorTestSupport.h"

using namespace zorbel;
using namespace reflectortest;

namespace {

class PlainSession : public AbstractReflectSession {
 public:
  void MessageReceivedFromGateway(const MessageRef&, void*) override {}
};

class RefusingSession : public PlainSession {
 public:
  status_t AttachedToServer() override { return kAccessDenied; }
  void AboutToDetachFromServer() override {
    detachCalls++;
    PlainSession::AboutToDetachFromServer();
  }
  int detachCalls = 0;
};

}  // namespace

namespace reflectortest {
namespace inner {
class NamespacedSession : public AbstractReflectSession {
 public:
  void MessageReceivedFromGateway(const MessageRef&, void*) override {}
};
}  // namespace inner
}  // namespace reflectortest

TEST(SessionTest, IdsCountUpAcrossTheProcessAndNameTheSession) {
  Ref<PlainSession> a(new PlainSession), b(new PlainSession);
  EXPECT_EQ(b()->GetSessionID(), a()->GetSessionID() + 1);
  EXPECT_EQ(std::string(b()->GetSessionIDString().GetChars()), std::to_string(b()->GetSessionID()));

  // The type name drops the first namespace level only.
  EXPECT_STREQ(a()->GetTypeName(), "PlainSession");
  Ref<inner::NamespacedSession> n(new inner::NamespacedSession);
  EXPECT_STREQ(n()->GetTypeName(), "inner::NamespacedSession");

  // Neither accepted nor given a destination: " to [", empty host, port 0.
  EXPECT_EQ(std::string(a()->GetSessionDescriptionString().GetChars()),
            "PlainSession " + std::to_string(a()->GetSessionID()) + " to [:0]");
}

TEST(SessionTest, ASessionWithoutGatewayHasNoIOAndRefusesMessages) {
  ReflectServer server;
  server.SetDoLogging(false);
  Ref<PlainSession> s(new PlainSession);
  ASSERT_TRUE(server.AddNewSession(s).IsOK());

  EXPECT_TRUE(s()->IsFullyAttachedToServer());
  EXPECT_EQ(s()->GetOwner(), &server);
  EXPECT_TRUE(s()->GetGateway().IsNull());
  EXPECT_TRUE(s()->GetDataIO().IsNull());
  EXPECT_TRUE(s()->GetSessionReadSelectSocket().IsNull());
  EXPECT_FALSE(s()->IsReadyForInput());
  EXPECT_FALSE(s()->HasBytesToOutput());
  EXPECT_EQ(s()->DoInput(*s(), 100), 0);
  EXPECT_EQ(s()->DoOutput(100), 0);
  EXPECT_EQ(s()->AddOutgoingMessage(GetMessageFromPool(1)), kBadObject);
  EXPECT_EQ(s()->GetOutputStallLimit(), kNever);
  // Named from the invalid address.
  EXPECT_EQ(std::string(s()->GetHostName().GetChars()), "_unknown_");
  EXPECT_EQ(server.GetSessions().GetCount(), 1u);

  server.Cleanup();
  EXPECT_EQ(s()->GetOwner(), nullptr);
  EXPECT_FALSE(s()->IsFullyAttachedToServer());
  EXPECT_EQ(server.GetSessions().GetCount(), 0u);
}

TEST(SessionTest, ConnectionLossEndsOrSchedulesAReconnect) {
  struct Case {
    uint64 delay;
    bool wasConnected;
    bool expectEnd;
    bool expectSeveredLine;
  };
  const Case cases[] = {
      {kNever, false, true, false},
      {kNever, true, true, false},
      {500000, false, false, false},
      {500000, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "delay " << c.delay << " wasConnected " << c.wasConnected);
    Ref<PlainSession> s(new PlainSession);
    s()->SetAutoReconnectDelay(c.delay);
    if (c.wasConnected) s()->AsyncConnectCompleted();

    LogCapture log;
    const uint64 before = GetRunTimeMicros();
    EXPECT_EQ(s()->ClientConnectionClosed(), c.expectEnd);
    EXPECT_EQ(log.Contains("Connection severed, will auto-reconnect in 500mS"), c.expectSeveredLine) << log.All();
    if (c.expectEnd) {
      EXPECT_EQ(s()->GetReconnectTime(), kNever);
    } else {
      EXPECT_GE(s()->GetReconnectTime(), before + c.delay);
      EXPECT_LE(s()->GetReconnectTime(), GetRunTimeMicros() + c.delay);
    }
  }
}

TEST(SessionTest, PulseTimeAndAWithdrawnDelay) {
  ReflectServer server;
  server.SetDoLogging(false);
  Ref<PlainSession> s(new PlainSession);
  ASSERT_TRUE(server.AddNewSession(s).IsOK());

  s()->SetAutoReconnectDelay(300000);
  (void)s()->ClientConnectionClosed();
  const uint64 due = s()->GetReconnectTime();
  ASSERT_NE(due, kNever);
  // No connect under way and no limit: the reconnect time alone.
  EXPECT_EQ(s()->GetPulseTime(PulseTimes(0, kNever)), due);

  // The delay taken away after the reconnection was scheduled: the due pulse only forgets it.
  s()->SetAutoReconnectDelay(kNever);
  s()->Pulse(PulseTimes(due, due));
  EXPECT_EQ(s()->GetReconnectTime(), kNever);
  EXPECT_TRUE(s()->GetGateway().IsNull());
  EXPECT_EQ(s()->GetPulseTime(PulseTimes(0, kNever)), kNever);

  // Over TCP but without a valid destination: CreateDefaultSocket, which gives none.
  EXPECT_EQ(s()->Reconnect(), kIOError);
  server.Cleanup();
}

TEST(SessionTest, FailedAttachDetachesAgainWithItsLine) {
  ReflectServer server;
  EXPECT_EQ(server.AddNewSession(AbstractReflectSessionRef()), kBadArgument);

  Ref<RefusingSession> s(new RefusingSession);
  LogCapture log;
  EXPECT_EQ(server.AddNewSession(s), kAccessDenied);
  EXPECT_EQ(s()->detachCalls, 1);
  EXPECT_EQ(s()->GetOwner(), nullptr);
  EXPECT_FALSE(s()->IsFullyAttachedToServer());
  EXPECT_EQ(server.GetSessions().GetCount(), 0u);
  const std::string expected = "RefusingSession " + std::string(s()->GetSessionIDString().GetChars()) +
                               " to [_unknown_:0] aborted startup [Access Denied] (0 left)";
  EXPECT_TRUE(log.Contains(expected)) << log.All();
  server.Cleanup();
}

TEST(SessionTest, ConnectSessionAddedWhileAsleepConnectsOnWake) {
  ReflectServer server;
  server.SetDoLogging(false);
  LogCapture log;
  server.ComputerIsAboutToSleep();

  Ref<PlainSession> s(new PlainSession);
  ASSERT_TRUE(server.AddNewConnectSession(s, ParseIPAddress("::1"), GetUnusedPort(), 250000).IsOK());
  EXPECT_TRUE(s()->IsAwaitingReconnectOnWake());
  EXPECT_TRUE(s()->GetGateway().IsNull());  // no socket yet
  EXPECT_EQ(s()->GetAutoReconnectDelay(), 250000u);
  EXPECT_EQ(std::string(s()->GetHostName().GetChars()), "::1");

  server.ComputerJustWokeUp();
  EXPECT_FALSE(s()->IsAwaitingReconnectOnWake());
  EXPECT_TRUE(s()->GetGateway().IsValid());  // Reconnect made its connection (or its failure path)
  EXPECT_TRUE(s()->GetSessionReadSelectSocket().IsValid());
  EXPECT_TRUE(log.Contains("Auto-reconnected 1 sessions."));

  // A second wake-up does nothing.
  server.ComputerJustWokeUp();
  EXPECT_EQ(log.Count("This computer just woke up."), 1);
  server.Cleanup();
}

TEST(SessionDeathTest, ServerOperationsWhileDetachedAreBrokenInvariants) {
  Ref<PlainSession> s(new PlainSession);
  // The report goes to the console sink (standard output): route it to where the check looks.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        (void)s()->AddOutgoingMessage(GetMessageFromPool(1));
      },
               "Can not call AddOutgoingMessage\\(\\) while not attached to the server");
  EXPECT_DEATH(
      {
        dup2(2, 1);
        s()->EndServer();
      }, "Can not call EndServer\\(\\) while not attached to the server");
}
