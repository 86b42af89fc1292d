// Outgoing connections inside a running loop: losing one and auto-reconnecting after the delay,
// the connect deadline, and the output stall.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "ReflectorTestSupport.h"

using namespace zorbel;
using namespace reflectortest;

namespace {

constexpr uint64 kMillis = 1000;

std::string DescriptionOf(const AbstractReflectSession& s) { return s.GetSessionDescriptionString().GetChars(); }

}  // namespace

TEST(ConnectionTest, ALostConnectionAutoReconnectsAfterItsDelayWithItsLogLines) {
  constexpr uint64 kDelay = 200 * kMillis;
  uint16 port = 0;
  ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);
  ASSERT_TRUE(listener.IsValid());

  ReflectServer server;
  RecordingSessionRef s(new RecordingSession);
  ConstSocketRef accepted;
  Ref<ScriptSession> script(new ScriptSession(10 * kMillis, [&](ScriptSession&) {
    if (!accepted() && listener()) accepted = AcceptWithin(listener, 0);
    if (accepted() && listener() && s()->IsConnected()) {
      // Drop the connection and stop listening: every reconnection from now on is refused.
      accepted.Reset();
      listener.Reset();
    }
    return s()->closedAt.size() < 4;
  }));
  ASSERT_TRUE(server.AddNewSession(script).IsOK());
  ASSERT_TRUE(server.AddNewConnectSession(s, ParseIPAddress("::1"), port, kDelay).IsOK());
  EXPECT_EQ(s()->GetAutoReconnectDelay(), kDelay);

  LogCapture log;
  EXPECT_TRUE(server.ServerProcessLoop().IsOK());
  const std::string description = DescriptionOf(*s());
  server.Cleanup();

  ASSERT_FALSE(script()->timedOut) << log.All();
  ASSERT_EQ(s()->closedAt.size(), 4u);
  EXPECT_EQ(s()->numConnects, 1);
  EXPECT_TRUE(s()->closedWhileWasConnected[0]);
  for (size_t i = 1; i < s()->closedAt.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(s()->closedWhileWasConnected[i]);
    // Each attempt waits the full delay after the previous loss.
    EXPECT_GE(s()->closedAt[i] - s()->closedAt[i - 1], kDelay);
    EXPECT_LT(s()->closedAt[i] - s()->closedAt[i - 1], 3 * kDelay);
  }

  // Only the loss of a completed connection is told, and the attempt that follows it.
  EXPECT_EQ(log.Count(description + ":  Connection severed, will auto-reconnect in 200mS\n"), 1) << log.All();
  EXPECT_EQ(log.Count(description + " is attempting to auto-reconnect...\n"), 1);
  EXPECT_EQ(log.Count("Connection for " + description + " was severed (read error).\n"), 1) << log.All();
  // Refused reconnections fail either at once (read error) or when the connect completes (write error).
  EXPECT_EQ(log.Count("Connection for " + description), 4);
  EXPECT_FALSE(log.Contains("Could not auto-reconnect"));
}

TEST(ConnectionTest, AConnectThatTakesTooLongIsDisconnectedAtItsDeadline) {
  // A listener whose accept queue is full drops new handshakes, so the next connect hangs.
  uint16 port = 0;
  const ConstSocketRef listener = CreateAcceptingSocket(0, 1, &port);
  ASSERT_TRUE(listener.IsValid());
  std::vector<ConstSocketRef> fillers;
  for (int i = 0; i < 8; i++) {
    bool atOnce = false;
    fillers.push_back(ConnectAsync(ParseIPAddress("::1"), port, atOnce));
  }
  SleepMicros(50 * kMillis);

  constexpr uint64 kTimeout = 300 * kMillis;
  ReflectServer server;
  server.SetDoLogging(false);
  RecordingSessionRef s(new RecordingSession);
  Ref<ScriptSession> script(new ScriptSession(20 * kMillis, [&](ScriptSession&) { return !s()->detached; }));
  ASSERT_TRUE(server.AddNewSession(script).IsOK());
  const uint64 start = GetRunTimeMicros();
  ASSERT_TRUE(server.AddNewConnectSession(s, ParseIPAddress("::1"), port, kNever, kTimeout).IsOK());
  ASSERT_TRUE(s()->IsConnectingAsync()) << "the connect did not hang; the test cannot show the deadline";
  EXPECT_GE(s()->GetConnectTimeoutAt(), start + kTimeout);
  EXPECT_EQ(s()->GetPulseTime(PulseTimes(start, kNever)), s()->GetConnectTimeoutAt());

  EXPECT_TRUE(server.ServerProcessLoop().IsOK());
  server.Cleanup();

  ASSERT_FALSE(script()->timedOut);
  ASSERT_EQ(s()->closedAt.size(), 1u);
  // Not before the deadline; how soon after it is the loop's business (its pulse for the deadline
  // is the one asked for above, which a busy machine may run late).
  EXPECT_GE(s()->closedAt[0] - start, kTimeout);
  EXPECT_EQ(s()->numConnects, 0);
  EXPECT_FALSE(s()->IsConnectingAsync());
  EXPECT_EQ(s()->GetConnectTimeoutAt(), kNever);
}

namespace {

/** A session whose socket has a tiny send buffer, so that a peer that does not read stalls it. */
class SmallBufferSession : public RecordingSession {
 public:
  DataIORef CreateDataIO(const ConstSocketRef& socket) override {
    (void)SetSocketIntOption(socket, 4096, SO_SNDBUF);
    return RecordingSession::CreateDataIO(socket);
  }
};

}  // namespace

TEST(ConnectionTest, AnOutputStallIsDetectedAndDisconnects) {
  uint16 port = 0;
  const ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);
  ASSERT_TRUE(listener.IsValid());
  ASSERT_TRUE(SetSocketReceiveBufferSize(listener, 4096).IsOK());  // inherited by the accepted socket

  ReflectServer server;
  Ref<SmallBufferSession> s(new SmallBufferSession);
  ConstSocketRef accepted;  // never read
  uint64 queuedAt = 0;
  Ref<ScriptSession> script(new ScriptSession(20 * kMillis, [&](ScriptSession&) {
    if (!accepted()) accepted = AcceptWithin(listener, 0);
    if (accepted() && s()->IsConnected() && (queuedAt == 0)) {
      const std::string big(64 * 1024, 'x');
      for (int i = 0; i < 50; i++) {
        MessageRef m = GetMessageFromPool(1);
        (void)m()->AddString("s", big.c_str());
        (void)s()->AddOutgoingMessage(m);
      }
      queuedAt = GetRunTimeMicros();
    }
    return !s()->detached;
  }));
  ASSERT_TRUE(server.AddNewSession(script).IsOK());
  ASSERT_TRUE(server.AddNewConnectSession(s, ParseIPAddress("::1"), port).IsOK());
  // TCP streams give up after 180 s without progress; the test shortens that.
  EXPECT_EQ(s()->GetOutputStallLimit(), 180000000u);
  constexpr uint64 kStallLimit = 300 * kMillis;
  s()->SetOutputStallLimit(kStallLimit);

  LogCapture log;
  EXPECT_TRUE(server.ServerProcessLoop().IsOK());
  const std::string description = DescriptionOf(*s());
  server.Cleanup();

  ASSERT_FALSE(script()->timedOut);
  ASSERT_NE(queuedAt, 0u);
  ASSERT_EQ(s()->closedAt.size(), 1u);
  EXPECT_GE(s()->closedAt[0] - queuedAt, kStallLimit);
  EXPECT_EQ(log.Count("Connection for " + description +
                      " timed out (output stall, no data movement for 0 seconds).\n"),
            1)
      << log.All();
}
