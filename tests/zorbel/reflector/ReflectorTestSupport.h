// Helpers of the reflect-server tests: log capture, a test-side framed peer, a scripted driver
// session that runs the test's steps inside the loop, and a recording session.
#ifndef TESTS_ZORBEL_REFLECTOR_REFLECTORTESTSUPPORT_H
#define TESTS_ZORBEL_REFLECTOR_REFLECTORTESTSUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include "dataio/TCPSocketDataIO.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "reflector/ReflectServer.h"
#include "system/TimeUtilityFunctions.h"
#include "zorbel/syslog/LogTestSupport.h"

namespace reflectortest {

using namespace zorbel;

/** The process-wide recorder (registered in main, disabled between captures). */
logtest::RecordingCallback& GetLogRecorder();

/** Records every log line while it lives. Read the lines only while no other thread logs. */
class LogCapture {
 public:
  LogCapture() {
    GetLogRecorder().mRecords.clear();
    GetLogRecorder().mEnabled = true;
  }
  ~LogCapture() { GetLogRecorder().mEnabled = false; }

  /** Number of lines containing the text. */
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& r : GetLogRecorder().mRecords)
      if (r.text.find(text) != std::string::npos) n++;
    return n;
  }
  bool Contains(const std::string& text) const { return Count(text) > 0; }
  /** The first line containing the text, empty when none. */
  std::string Find(const std::string& text) const {
    for (const auto& r : GetLogRecorder().mRecords)
      if (r.text.find(text) != std::string::npos) return r.text;
    return std::string();
  }
  std::string All() const {
    std::string s;
    for (const auto& r : GetLogRecorder().mRecords) s += r.text;
    return s;
  }
};


/** Waits up to timeoutMicros for the listener to become readable, then accepts (null on time-out). */
inline ConstSocketRef AcceptWithin(const ConstSocketRef& listener, uint64 timeoutMicros) {
  SocketMultiplexer m;
  (void)m.RegisterSocketForRead(GetSocketDescriptor(listener));
  if ((m.WaitForEvents(GetRunTimeMicros() + timeoutMicros) <= 0) || !m.IsSocketReadReady(GetSocketDescriptor(listener)))
    return ConstSocketRef();
  return Accept(listener);
}

/** A port on ::1 where nothing listens (bound once, then closed again). */
inline uint16 GetUnusedPort() {
  uint16 port = 0;
  ConstSocketRef s = CreateAcceptingSocket(0, 1, &port);
  return port;
}

/** Collects the Messages a gateway delivers. */
class CollectingReceiver : public AbstractGatewayMessageReceiver {
 public:
  void MessageReceivedFromGateway(const MessageRef& msg, void*) override { messages.push_back(msg); }
  std::vector<MessageRef> messages;
};

/** The test's end of a TCP connection with framed Messages, pumped by hand. */
class TestPeer {
 public:
  explicit TestPeer(const ConstSocketRef& socket)
      : mDataIO(new TCPSocketDataIO(socket, false)), mGateway(new MessageIOGateway()) {
    mGateway()->SetDataIO(mDataIO);
  }

  void Send(const MessageRef& msg) { (void)mGateway()->AddOutgoingMessage(msg); }

  /** Writes what is queued and reads until count Messages arrived in total, the stream ends or
   *  timeoutMicros pass. True when the count was reached. */
  bool PumpUntil(size_t count, uint64 timeoutMicros) {
    const uint64 deadline = GetRunTimeMicros() + timeoutMicros;
    while ((receiver.messages.size() < count) && !mClosed && (GetRunTimeMicros() < deadline)) PumpOnce(deadline);
    return receiver.messages.size() >= count;
  }

  /** Pumps until the other end closes the stream or timeoutMicros pass; true when it closed. */
  bool WaitForClose(uint64 timeoutMicros) {
    const uint64 deadline = GetRunTimeMicros() + timeoutMicros;
    while (!mClosed && (GetRunTimeMicros() < deadline)) PumpOnce(deadline);
    return mClosed;
  }

  CollectingReceiver receiver;

 private:
  void PumpOnce(uint64 deadline) {
    const int32 fd = GetSocketDescriptor(mDataIO()->GetReadSelectSocket());
    if (fd < 0) {
      mClosed = true;
      return;
    }
    SocketMultiplexer m;
    (void)m.RegisterSocketForRead(fd);
    if (mGateway()->HasBytesToOutput()) (void)m.RegisterSocketForWrite(fd);
    uint64 wakeAt = GetRunTimeMicros() + 50000;
    if (wakeAt > deadline) wakeAt = deadline;
    if (m.WaitForEvents(wakeAt) <= 0) return;
    if (m.IsSocketWriteReady(fd) && (mGateway()->DoOutput() < 0)) mClosed = true;
    if (m.IsSocketReadReady(fd)) {
      GatewayInputCallGuard call(receiver);
      if (mGateway()->DoInput(receiver) < 0) mClosed = true;
    }
  }

  DataIORef mDataIO;
  AbstractMessageIOGatewayRef mGateway;
  bool mClosed = false;
};

/** A session without a socket that runs a step every periodMicros inside the loop (its pulses
 *  still arrive). The step returns false to end the server; the server also ends, with timedOut
 *  set, once timeoutMicros passed since the first step. */
class ScriptSession : public AbstractReflectSession {
 public:
  ScriptSession(uint64 periodMicros, std::function<bool(ScriptSession&)> step, uint64 timeoutMicros = 10000000)
      : mPeriod(periodMicros), mTimeout(timeoutMicros), mStep(std::move(step)) {}

  uint64 GetPulseTime(const PulseTimes& t) override {
    const uint64 base = AbstractReflectSession::GetPulseTime(t);
    if (mNext == 0) mNext = t.callTime;
    return (mNext < base) ? mNext : base;
  }

  void Pulse(const PulseTimes& t) override {
    AbstractReflectSession::Pulse(t);
    if (t.callTime < mNext) return;
    if (mStartedAt == 0) mStartedAt = t.callTime;
    mNext = t.callTime + mPeriod;
    numSteps++;
    if (t.callTime - mStartedAt > mTimeout) {
      timedOut = true;
      EndServer();
    } else if (!mStep(*this)) {
      EndServer();
    }
  }

  void MessageReceivedFromGateway(const MessageRef&, void*) override {}

  bool timedOut = false;
  int numSteps = 0;

 private:
  uint64 mPeriod, mTimeout;
  uint64 mNext = 0, mStartedAt = 0;
  std::function<bool(ScriptSession&)> mStep;
};

/** A session that records what happens to it and can echo what it receives. */
class RecordingSession : public AbstractReflectSession {
 public:
  /** What code of the answers with echo on; they carry the received Message in "m". */
  static constexpr uint32 kEchoCode = 0x6563686f;  // 'echo'
  /** What code sent when a connect completed, with greetOnConnect on. */
  static constexpr uint32 kHelloCode = 0x68656c6f;  // 'helo'

  bool ClientConnectionClosed() override {
    closedAt.push_back(GetRunTimeMicros());
    closedWhileWasConnected.push_back(WasConnected());
    return AbstractReflectSession::ClientConnectionClosed();
  }
  void AsyncConnectCompleted() override {
    AbstractReflectSession::AsyncConnectCompleted();
    numConnects++;
    if (greetOnConnect) (void)AddOutgoingMessage(GetMessageFromPool(kHelloCode));
  }
  void MessageReceivedFromGateway(const MessageRef& msg, void*) override {
    received.push_back(msg);
    if (echo) {
      MessageRef reply = GetMessageFromPool(kEchoCode);
      (void)reply()->AddMessage("m", msg);
      (void)AddOutgoingMessage(reply);
    }
    if (onMessage) onMessage(*this);
  }
  void AboutToDetachFromServer() override {
    detached = true;
    AbstractReflectSession::AboutToDetachFromServer();
  }

  bool echo = false;
  bool greetOnConnect = false;
  bool detached = false;
  int numConnects = 0;
  std::vector<uint64> closedAt;
  std::vector<bool> closedWhileWasConnected;
  std::vector<MessageRef> received;
  std::function<void(RecordingSession&)> onMessage;
};

typedef Ref<RecordingSession> RecordingSessionRef;

}  // namespace reflectortest

#endif
