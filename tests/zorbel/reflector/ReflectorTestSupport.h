// Helpers of the reflect-server tests: log capture, a test-side framed peer, a scripted driver
// session that runs the test's steps inside the loop, a recording session, and a server on a thread
// of its own that serves sessions answering every request and measures its loop iterations.
#ifndef TESTS_ZORBEL_REFLECTOR_REFLECTORTESTSUPPORT_H
#define TESTS_ZORBEL_REFLECTOR_REFLECTORTESTSUPPORT_H

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dataio/TCPSocketDataIO.h"
#include "iogateway/GatewayMemoryBudget.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "reflector/ReflectServer.h"
#include "support/ResidentMemory.h"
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
    const bool buffered = mGateway()->HasBufferedInput();  // read already, not yet delivered
    if ((m.WaitForEvents(buffered ? 0 : wakeAt) <= 0) && !buffered) return;
    if (m.IsSocketWriteReady(fd) && (mGateway()->DoOutput() < 0)) mClosed = true;
    if (buffered || m.IsSocketReadReady(fd)) {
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

using testsupport::ResidentBytes;
using testsupport::ResidentBytesHeld;
using testsupport::ResidentPeak;

/** The frames of count field-less Messages of the what code, back to back: a burst of requests. */
inline std::vector<uint8> RequestBurst(uint32 what, uint32 count) {
  MessageIOGateway framer;
  const ByteBufferRef one = framer.FlattenHeaderAndMessage(GetMessageFromPool(what));
  std::vector<uint8> burst;
  for (uint32 i = 0; i < count; i++) burst.insert(burst.end(), one()->GetBuffer(), one()->GetBuffer() + one()->GetNumBytes());
  return burst;
}

/** A non-blocking TCP connection to port on ::1 whose receive buffer is small (set before the
 *  connect, so that the window stays small): what the server sends piles up on its side. */
inline ConstSocketRef ConnectWithSmallReceiveBuffer(uint16 port) {
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return ConstSocketRef();
  const int small = 4096;
  ConstSocketRef s = GetSocketRefFromPool(fd);
  sockaddr_in6 to = {};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(port);
  to.sin6_addr = in6addr_loopback;
  if ((setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)) != 0) ||
      (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) || SetSocketBlockingEnabled(s, false).IsError())
    return ConstSocketRef();
  return s;
}

/** Accepts every connection with a session made by makeSession. */
class Factory : public ReflectSessionFactory {
 public:
  explicit Factory(std::function<AbstractReflectSessionRef()> makeSession) : mMake(std::move(makeSession)) {}
  AbstractReflectSessionRef CreateSession(const String&, const IPAddressAndPort&) override { return mMake(); }

 private:
  std::function<AbstractReflectSessionRef()> mMake;
};

/** Answers every Message with replyBytes raw bytes under 'echo', after workMicros of work (a
 *  request that costs the loop that much time). */
class ReplyingSession : public AbstractReflectSession {
 public:
  ReplyingSession(uint32 replyBytes, uint32 maxOutgoingBytes, uint64 workMicros = 0)
      : mReplyBytes(replyBytes), mMaxOutgoing(maxOutgoingBytes), mWorkMicros(workMicros) {}

  AbstractMessageIOGatewayRef CreateGateway() override {
    AbstractMessageIOGatewayRef gateway = AbstractReflectSession::CreateGateway();
    if (gateway()) gateway()->SetMaxOutgoingBytes(mMaxOutgoing);
    return gateway;
  }
  void MessageReceivedFromGateway(const MessageRef&, void*) override {
    if (mWorkMicros > 0) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(mWorkMicros);
      while (std::chrono::steady_clock::now() < until) {
      }
    }
    MessageRef reply = GetMessageFromPool(RecordingSession::kEchoCode);
    std::vector<uint8> payload(mReplyBytes, 0x5A);
    (void)reply()->AddData("d", kRawDataTypeCode, payload.data(), uint32(payload.size()));
    (void)AddOutgoingMessage(reply);
  }

 private:
  uint32 mReplyBytes;
  uint32 mMaxOutgoing;
  uint64 mWorkMicros;
};

/** A session without a socket that asks for a pulse every periodMicros and keeps the longest time
 *  between two of its pulses (steady clock): how long the loop was held from its sessions at
 *  once, whatever held it (a turn, a detach, a wait past its time). Read and reset from any
 *  thread. */
class StallProbe : public AbstractReflectSession {
 public:
  explicit StallProbe(uint64 periodMicros = 1000) : mPeriod(periodMicros) {}

  uint64 GetPulseTime(const PulseTimes& t) override {
    if (mNext == 0) mNext = t.callTime;
    const uint64 base = AbstractReflectSession::GetPulseTime(t);
    return (mNext < base) ? mNext : base;
  }
  void Pulse(const PulseTimes& t) override {
    AbstractReflectSession::Pulse(t);
    if (t.callTime < mNext) return;
    const auto now = std::chrono::steady_clock::now();
    if (mReset.exchange(false)) {
      longestGapMicros = 0;
    } else if (mHasLast) {
      const uint64 gap = uint64(std::chrono::duration_cast<std::chrono::microseconds>(now - mLast).count());
      if (gap > longestGapMicros.load()) longestGapMicros = gap;
    }
    mLast = now;
    mHasLast = true;
    mNext = t.callTime + mPeriod;
  }
  void MessageReceivedFromGateway(const MessageRef&, void*) override {}

  /** Forgets the longest gap (from the next pulse on). */
  void Reset() { mReset = true; }

  std::atomic<uint64> longestGapMicros{0};

 private:
  uint64 mPeriod;
  uint64 mNext = 0;
  bool mHasLast = false;
  std::chrono::steady_clock::time_point mLast;
  std::atomic<bool> mReset{false};
};

/** A server that keeps the length of its longest loop iteration, in microseconds of the steady
 *  clock (an iteration's wait counts too, which the ServerThread's 10 ms script pulse bounds), and
 *  numbers its iterations. With sampleBudget set it also keeps the process's gateway budget in
 *  use at the end of each iteration. */
class TimedServer : public ReflectServer {
 public:
  void BeginLoopIteration() override {
    mBegan = std::chrono::steady_clock::now();
    iteration++;
  }
  void EndLoopIteration() override {
    const uint64 took =
        uint64(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - mBegan).count());
    if (took > longestIterationMicros.load()) longestIterationMicros = took;
    if (sampleBudget) {
      std::lock_guard<std::mutex> lock(samplesMutex);
      budgetSamples.push_back(GatewayMemoryBudget::GetUsed());
    }
  }

  std::atomic<uint64> longestIterationMicros{0};  // read by other threads; reset to 0 by them
  std::atomic<uint64> iteration{0};
  std::atomic<bool> sampleBudget{false};
  std::mutex samplesMutex;
  std::vector<uint64> budgetSamples;  // guarded by samplesMutex

 private:
  std::chrono::steady_clock::time_point mBegan;
};

/** A server on its own thread until Stop: it listens on ::1, and also serves the sockets handed
 *  to it with Serve, each with a session made by makeSession. */
class ServerThread {
 public:
  explicit ServerThread(std::function<AbstractReflectSessionRef()> makeSession) {
    std::atomic<bool> listening(false);
    mThread = std::thread([this, makeSession, &listening] {
      TimedServer server;
      mServer = &server;
      uint16 port = 0;
      mStatus = server.PutAcceptFactory(0, ReflectSessionFactoryRef(new Factory(makeSession)), kLocalhostIPv6Address, &port);
      mPort = port;
      if (mStatus.IsOK()) {
        mStatus = server.AddNewSession(AbstractReflectSessionRef(new ScriptSession(
            10000,
            [this, makeSession](ScriptSession& script) {
              std::vector<ConstSocketRef> sockets;
              std::vector<AbstractReflectSessionRef> sessions;
              {
                std::lock_guard<std::mutex> lock(mMutex);
                sockets.swap(mToServe);
                sessions.swap(mToAdd);
              }
              for (const ConstSocketRef& socket : sockets) (void)script.AddNewSession(makeSession(), socket);
              for (const AbstractReflectSessionRef& session : sessions) (void)script.AddNewSession(session, ConstSocketRef());
              return !mStop.load();
            },
            120 * 1000000)));
      }
      listening = true;
      if (mStatus.IsOK()) mStatus = server.ServerProcessLoop();
      server.Cleanup();
      mServer = nullptr;
    });
    while (!listening) SleepMicros(1000);
  }
  ~ServerThread() { Stop(); }

  /** Ends the loop and waits for it; the server's status. */
  status_t Stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    return mStatus;
  }
  uint16 GetPort() const { return mPort; }

  /** Hands a connected socket to the server (it attaches a session on it within 10 ms). */
  void Serve(const ConstSocketRef& socket) {
    std::lock_guard<std::mutex> lock(mMutex);
    mToServe.push_back(socket);
  }

  /** Attaches a session of the caller's without a socket (within 10 ms). */
  void Add(const AbstractReflectSessionRef& session) {
    std::lock_guard<std::mutex> lock(mMutex);
    mToAdd.push_back(session);
  }

  /** The server itself, while the thread runs. */
  TimedServer& GetServer() const { return *mServer.load(); }

  /** The longest loop iteration since the last reset (microseconds). While the thread runs. */
  uint64 GetLongestIterationMicros() const { return mServer.load()->longestIterationMicros.load(); }
  void ResetLongestIteration() { mServer.load()->longestIterationMicros = 0; }

 private:
  std::mutex mMutex;
  std::vector<ConstSocketRef> mToServe;  // guarded by mMutex
  std::vector<AbstractReflectSessionRef> mToAdd;  // guarded by mMutex
  std::thread mThread;
  std::atomic<bool> mStop{false};
  std::atomic<TimedServer*> mServer{nullptr};
  status_t mStatus = kOK;
  uint16 mPort = 0;
};

}  // namespace reflectortest

#endif
