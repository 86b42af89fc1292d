// The event loop: a server on a worker thread exchanging framed Messages, start-up and ending, a
// session that ends itself while reading, and an idle server that wakes only for its pulses.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <regex>
#include <thread>

#include "ReflectorTestSupport.h"
#include "iogateway/SignalMessageIOGateway.h"

using namespace zorbel;
using namespace reflectortest;

namespace {

constexpr uint32 kPingCode = 0x70696e67;  // 'ping'
constexpr uint64 kSecond = 1000000;

/** Counts its loop iterations. */
class CountingServer : public ReflectServer {
 public:
  void BeginLoopIteration() override { iteration++; }
  void EndLoopIteration() override {
    if (onEndOfIteration) onEndOfIteration();
  }
  int iteration = 0;
  std::function<void()> onEndOfIteration;
};

/** Joins the thread when the test leaves early. */
struct ThreadJoiner {
  std::thread& thread;
  ~ThreadJoiner() {
    if (thread.joinable()) thread.join();
  }
};

/** The worker thread's manager session: reads the wake-up socket through a signal gateway and
 *  then drains the commands the owner queued. */
class ManagerSession : public AbstractReflectSession {
 public:
  struct Command {
    enum Kind { kConnect, kEnd } kind;
    uint16 port;
  };

  AbstractMessageIOGatewayRef CreateGateway() override {
    return AbstractMessageIOGatewayRef(new SignalMessageIOGateway());
  }

  void MessageReceivedFromGateway(const MessageRef& msg, void*) override {
    signals++;
    signalWasNull = signalWasNull && msg.IsNull();
    std::deque<Command> todo;
    {
      std::lock_guard<std::mutex> lock(mutex);
      todo.swap(commands);
    }
    for (const Command& c : todo) {
      if (c.kind == Command::kEnd) {
        EndServer();
      } else {
        RecordingSessionRef s(new RecordingSession);
        s()->echo = true;
        s()->greetOnConnect = true;
        connected = s;
        connectStatus = AddNewConnectSession(s, ParseIPAddress("::1"), c.port);
      }
    }
  }

  std::mutex mutex;
  std::deque<Command> commands;  // guarded by mutex
  // Written on the server thread, read by the owner after the join.
  int signals = 0;
  bool signalWasNull = true;
  status_t connectStatus = kError;
  RecordingSessionRef connected;
};

/** The owner's side of a worker thread running a server. */
class WorkerThread {
 public:
  WorkerThread() : manager(new ManagerSession) {
    EXPECT_TRUE(CreateConnectedSocketPair(mServerEnd, mOwnerEnd, false).IsOK());
    mThread = std::thread([this] {
      ReflectServer server;
      loopStatus = server.AddNewSession(manager, mServerEnd);
      mServerEnd.Reset();
      if (loopStatus.IsOK()) loopStatus = server.ServerProcessLoop();
      server.Cleanup();
    });
  }
  ~WorkerThread() {
    if (mThread.joinable()) {
      Post({ManagerSession::Command::kEnd, 0});
      mThread.join();
    }
  }

  void Post(const ManagerSession::Command& c) {
    bool wasEmpty;
    {
      std::lock_guard<std::mutex> lock(manager()->mutex);
      wasEmpty = manager()->commands.empty();
      manager()->commands.push_back(c);
    }
    const char wake = 'w';
    if (wasEmpty) {
      EXPECT_EQ(SendData(mOwnerEnd, &wake, 1, false), 1);
    }
  }

  void Join() { mThread.join(); }

  Ref<ManagerSession> manager;
  status_t loopStatus = kError;

 private:
  ConstSocketRef mServerEnd, mOwnerEnd;
  std::thread mThread;
};

MessageRef MakePing(int32 n) {
  MessageRef m = GetMessageFromPool(kPingCode);
  (void)m()->AddInt32("n", n);
  return m;
}

}  // namespace

TEST(ServerLoopTest, WorkerThreadExchangesFramedMessagesAndEndsOnEndServer) {
  uint16 port = 0;
  const ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);
  ASSERT_TRUE(listener.IsValid());

  WorkerThread worker;
  worker.Post({ManagerSession::Command::kConnect, port});
  const ConstSocketRef accepted = AcceptWithin(listener, 5 * kSecond);
  ASSERT_TRUE(accepted.IsValid()) << "the session never connected";
  TestPeer peer(accepted);

  // Server to peer: the greeting sent when the connect completed.
  ASSERT_TRUE(peer.PumpUntil(1, 5 * kSecond));
  EXPECT_EQ(peer.receiver.messages[0]()->What(), RecordingSession::kHelloCode);

  // Peer to server and back: the echo carries the ping.
  peer.Send(MakePing(7));
  peer.Send(MakePing(8));
  ASSERT_TRUE(peer.PumpUntil(3, 5 * kSecond));
  for (int i = 0; i < 2; i++) {
    const MessageRef& echo = peer.receiver.messages[1 + i];
    EXPECT_EQ(echo()->What(), RecordingSession::kEchoCode);
    MessageRef inner;
    ASSERT_TRUE(echo()->FindMessage("m", 0, inner).IsOK());
    int32 n = 0;
    EXPECT_TRUE(inner()->FindInt32("n", n).IsOK());
    EXPECT_EQ(n, 7 + i);
  }

  worker.Post({ManagerSession::Command::kEnd, 0});
  worker.Join();
  EXPECT_TRUE(worker.loopStatus.IsOK()) << worker.loopStatus.GetText();
  EXPECT_TRUE(worker.manager()->connectStatus.IsOK());
  EXPECT_GE(worker.manager()->signals, 2);
  EXPECT_TRUE(worker.manager()->signalWasNull);
  ASSERT_TRUE(worker.manager()->connected.IsValid());
  EXPECT_EQ(worker.manager()->connected()->numConnects, 1);
  EXPECT_EQ(worker.manager()->connected()->received.size(), 2u);
  EXPECT_TRUE(worker.manager()->connected()->detached);
  EXPECT_EQ(worker.manager()->connected()->GetOwner(), nullptr);

  // The server let go of the session and so of its connection.
  worker.manager()->connected.Reset();
  EXPECT_TRUE(peer.WaitForClose(5 * kSecond));
}

TEST(ServerLoopTest, StartUpLinesAndEndingBeforeTheLoop) {
  LogCapture log;
  ReflectServer server;
  server.EndServer();  // before the loop: it returns right after start-up
  EXPECT_TRUE(server.ServerProcessLoop().IsOK());
  EXPECT_NE(server.GetServerSessionID(), 0u);
  EXPECT_NE(server.GetServerStartTime(), 0u);

  // The build's date and time in the compiler's form ("Dec 15 2025 05:13:02").
  const std::regex compiledOn("This ZORBEL server was compiled on [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} "
                              "[0-9]{2}:[0-9]{2}:[0-9]{2}\n");
  EXPECT_TRUE(std::regex_match(log.Find("compiled on"), compiledOn)) << log.All();
  EXPECT_TRUE(log.Contains("The server was compiled with ZORBEL version 8.41.  IPv6 support is enabled.\n"));
  EXPECT_TRUE(log.Contains("This server's session ID is " + std::to_string(server.GetServerSessionID()) + ".\n"));
  server.Cleanup();
}

TEST(ServerLoopTest, AFailedReadyToRunIsReturnedWithoutEnteringTheLoop) {
  class NotReadyServer : public CountingServer {
    status_t ReadyToRun() override { return kAccessDenied; }
  } server;
  LogCapture log;
  EXPECT_EQ(server.ServerProcessLoop(), kAccessDenied);
  EXPECT_EQ(server.iteration, 0);
  EXPECT_TRUE(log.Contains("Server:  ReadyToRun() failed [Access Denied], aborting.\n"));
  EXPECT_FALSE(log.Contains("listening"));
  server.Cleanup();
}

namespace {

/** Ends itself when a Message arrives, after queueing an answer; records when it is written and
 *  detached, by loop iteration. */
class EndingSession : public AbstractReflectSession {
 public:
  explicit EndingSession(CountingServer& server) : mServer(server) {}

  void MessageReceivedFromGateway(const MessageRef& msg, void*) override {
    MessageRef reply = GetMessageFromPool(RecordingSession::kEchoCode);
    (void)reply()->AddMessage("m", msg);
    (void)AddOutgoingMessage(reply);
    EndSession();
    endedInIteration = mServer.iteration;
  }
  int32 DoOutput(uint32 maxBytes) override {
    const int32 r = AbstractReflectSession::DoOutput(maxBytes);
    if (endedInIteration > 0) outputsAfterEnd.push_back({mServer.iteration, maxBytes, detachedInIteration > 0, r});
    return r;
  }
  void AboutToDetachFromServer() override {
    detachedInIteration = mServer.iteration;
    AbstractReflectSession::AboutToDetachFromServer();
  }

  struct Output {
    int iteration;
    uint32 budget;
    bool afterDetach;
    int32 written;
  };
  int endedInIteration = 0, detachedInIteration = 0;
  std::vector<Output> outputsAfterEnd;

 private:
  CountingServer& mServer;
};

}  // namespace

namespace {

/** A connecting session that notes the loop iteration of its first write that moved bytes. */
class WritingSession : public AbstractReflectSession {
 public:
  explicit WritingSession(CountingServer& server) : mServer(server) {}
  void MessageReceivedFromGateway(const MessageRef&, void*) override {}
  int32 DoOutput(uint32 maxBytes) override {
    const int32 r = AbstractReflectSession::DoOutput(maxBytes);
    if ((r > 0) && (writtenInIteration == 0)) writtenInIteration = mServer.iteration;
    return r;
  }
  int writtenInIteration = 0;

 private:
  CountingServer& mServer;
};

}  // namespace

// Output handed to a session during an iteration by a session served before it (a worker thread's
// manager session handing over what its owner queued) is written in that same iteration, not after
// one more wait for its socket to be reported writable.
TEST(ServerLoopTest, OutputHandedToASessionIsWrittenInTheSameIteration) {
  uint16 port = 0;
  const ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);
  ASSERT_TRUE(listener.IsValid());
  bool peerGotPing = false;
  std::thread peerThread([&] {
    const ConstSocketRef accepted = AcceptWithin(listener, 5 * kSecond);
    if (!accepted()) return;
    TestPeer peer(accepted);
    peerGotPing = peer.PumpUntil(1, 5 * kSecond) && (peer.receiver.messages[0]()->What() == kPingCode);
  });
  ThreadJoiner joiner{peerThread};

  CountingServer server;
  Ref<WritingSession> target(new WritingSession(server));
  int queuedInIteration = 0;
  Ref<ScriptSession> script(new ScriptSession(10000, [&](ScriptSession&) {
    if ((queuedInIteration == 0) && target()->IsConnected()) {
      EXPECT_TRUE(target()->AddOutgoingMessage(MakePing(3)).IsOK());
      queuedInIteration = server.iteration;
    }
    return target()->writtenInIteration == 0;
  }));
  ASSERT_TRUE(server.AddNewSession(script).IsOK());  // served before the target in every iteration
  ASSERT_TRUE(server.AddNewConnectSession(target, ParseIPAddress("::1"), port).IsOK());
  EXPECT_TRUE(server.ServerProcessLoop().IsOK());
  server.Cleanup();
  peerThread.join();

  EXPECT_FALSE(script()->timedOut);
  ASSERT_GT(queuedInIteration, 0);
  EXPECT_EQ(target()->writtenInIteration, queuedInIteration);
  EXPECT_TRUE(peerGotPing);
}

TEST(ServerLoopTest, ASessionEndedWhileReadingIsFlushedAndDetachedAtTheIterationsEnd) {
  uint16 port = 0;
  const ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);
  ASSERT_TRUE(listener.IsValid());

  // The peer runs on a thread of its own while the loop runs on this one.
  bool peerGotAnswer = false, peerSawClose = false;
  std::thread peerThread([&] {
    const ConstSocketRef accepted = AcceptWithin(listener, 5 * kSecond);
    if (!accepted()) return;
    TestPeer peer(accepted);
    peer.Send(MakePing(1));
    peerGotAnswer = peer.PumpUntil(1, 5 * kSecond) &&
                    (peer.receiver.messages[0]()->What() == RecordingSession::kEchoCode);
    peerSawClose = peer.WaitForClose(5 * kSecond);
  });
  ThreadJoiner joiner{peerThread};

  CountingServer server;
  Ref<EndingSession> s(new EndingSession(server));
  Ref<ScriptSession> script(new ScriptSession(20000, [&](ScriptSession&) { return s()->detachedInIteration == 0; }));
  ASSERT_TRUE(server.AddNewSession(script).IsOK());
  ASSERT_TRUE(server.AddNewConnectSession(s, ParseIPAddress("::1"), port).IsOK());
  // Ended, but still attached for the rest of its iteration.
  bool attachedAtEndOfItsIteration = false;
  server.onEndOfIteration = [&] {
    if (s()->endedInIteration == server.iteration)
      attachedAtEndOfItsIteration = s()->IsFullyAttachedToServer() && (s()->GetOwner() == &server) &&
                                    server.GetSessions().ContainsKey(&s()->GetSessionIDString());
  };

  LogCapture log;
  EXPECT_TRUE(server.ServerProcessLoop().IsOK());
  const std::string lines = log.All();  // before the peer thread could log anything
  server.Cleanup();

  EXPECT_FALSE(script()->timedOut);
  ASSERT_GT(s()->endedInIteration, 0);
  EXPECT_EQ(s()->detachedInIteration, s()->endedInIteration);
  EXPECT_TRUE(attachedAtEndOfItsIteration);
  // The answer, queued while reading, went out in the same iteration (at once, in the session's
  // write step), and the last unlimited write came after the detach hook in that iteration too.
  ASSERT_FALSE(s()->outputsAfterEnd.empty());
  const EndingSession::Output last = s()->outputsAfterEnd.back();
  EXPECT_EQ(last.iteration, s()->endedInIteration);
  EXPECT_EQ(last.budget, AbstractReflectSession::kNoByteLimit);
  EXPECT_TRUE(last.afterDetach);
  int32 writtenInThatIteration = 0;
  for (const EndingSession::Output& o : s()->outputsAfterEnd) {
    if (o.iteration == s()->endedInIteration) writtenInThatIteration += o.written;
  }
  EXPECT_GT(writtenInThatIteration, 0);

  const std::string closed = "Closed EndingSession " + std::string(s()->GetSessionIDString().GetChars()) +
                             " to [::1:" + std::to_string(port) + "] (1 left)\n";
  EXPECT_NE(lines.find(closed), std::string::npos) << lines;

  // The connection closes with the session's last reference.
  s.Reset();
  peerThread.join();
  EXPECT_TRUE(peerGotAnswer);
  EXPECT_TRUE(peerSawClose);
}

TEST(ServerLoopTest, AnIdleServerWakesOnlyForItsPulses) {
  // A watched socket on which nothing arrives, and one pulse every 400 ms for five steps.
  ConstSocketRef serverEnd, otherEnd;
  ASSERT_TRUE(CreateConnectedSocketPair(serverEnd, otherEnd, false).IsOK());
  CountingServer server;
  server.SetDoLogging(false);
  Ref<ManagerSession> manager(new ManagerSession);
  ASSERT_TRUE(server.AddNewSession(manager, serverEnd).IsOK());
  Ref<ScriptSession> script(new ScriptSession(400000, [](ScriptSession& self) { return self.numSteps < 5; }));
  ASSERT_TRUE(server.AddNewSession(script).IsOK());

  const uint64 start = GetRunTimeMicros();
  EXPECT_TRUE(server.ServerProcessLoop().IsOK());
  const uint64 elapsed = GetRunTimeMicros() - start;
  server.Cleanup();

  EXPECT_EQ(script()->numSteps, 5);
  EXPECT_GE(elapsed, 1600000u);
  // One wait per pulse, plus at most a couple of early wake-ups at a deadline's boundary.
  EXPECT_GE(server.iteration, 5);
  EXPECT_LE(server.iteration, 8);
  EXPECT_EQ(manager()->signals, 0);
}
