// The ping checker: pings a system's UDP ping port on loopback, ends at the first pong of any kind,
// gives up one second after its start, numbers its pings by elapsed intervals, and leaves its owner
// alone once the owner ended it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "glue/PingCheckerSession.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "reflector/ReflectServer.h"
#include "support/LogLineCatcher.h"
#include "system/TimeUtilityFunctions.h"

using namespace zorbel;
using orvacommon::PingCheckerSession;
using testsupport::LogLineCatcher;

namespace {

/** The system's ping port on ::1: counts the pings and answers each with the given Message (none:
 *  silence). */
class PingPort {
 public:
  explicit PingPort(MessageRef optAnswer) : mAnswer(optAnswer) {
    mSocket = CreateUDPSocket();
    if ((mSocket() == nullptr) || BindUDPSocket(mSocket, 0, &mPort, &kLocalhostIPv6Address).IsError() ||
        SetSocketBlockingEnabled(mSocket, false).IsError())
      mSocket.Reset();
    if (mSocket()) mThread = std::thread([this] { Serve(); });
  }
  ~PingPort() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }
  IPAddressAndPort GetEndpoint() const { return IPAddressAndPort(kLocalhostIPv6Address, mPort); }
  int GetNumPings() const { return mNumPings.load(); }

 private:
  void Serve() {
    MessageIOGateway framing;
    while (!mStop) {
      SocketMultiplexer m;
      (void)m.RegisterSocketForRead(GetSocketDescriptor(mSocket));
      if (m.WaitForEvents(GetRunTimeMicros() + 20000) <= 0) continue;
      uint8 buffer[2048];
      IPAddress from;
      uint16 fromPort = 0;
      if (ReceiveDatagram(mSocket, buffer, sizeof(buffer), false, &from, &fromPort) <= 0) continue;
      mNumPings++;
      if (mAnswer() == nullptr) continue;
      const ByteBufferRef frame = framing.FlattenHeaderAndMessage(mAnswer);
      if (frame()) (void)SendDatagram(mSocket, frame()->GetBuffer(), frame()->GetNumBytes(), false, from, fromPort);
    }
  }

  MessageRef mAnswer;
  ConstSocketRef mSocket;
  uint16 mPort = 0;
  std::atomic<bool> mStop{false};
  std::atomic<int> mNumPings{0};
  std::thread mThread;
};

/** The TCP session's part: ends the checker on a pong, as the connection session does, and notes
 *  what it was told and when. */
class FakeOwner : public orvacommon::IPingCheckerOwner {
 public:
  void SetPingCheckerActive(bool active) override {
    heard.push_back(active ? "activate" : "pong");
    at = GetRunTimeMicros();
    if (!active && checker()) {
      checker()->EndSession();
      checker()->EndServer();
      checker.Reset();
    }
  }
  void ForceDisconnect() override {
    heard.push_back("disconnect");
    at = GetRunTimeMicros();
    if (checker() && checker()->IsAttachedToServer()) checker()->EndServer();
    checker.Reset();
  }

  orvacommon::PingCheckerSessionRef checker;
  std::vector<std::string> heard;
  uint64 at = 0;
};

/** Ends its server at a deadline, so that a checker that never ends fails its test instead of
 *  hanging it. */
class Deadline : public AbstractReflectSession {
 public:
  explicit Deadline(uint64 at) : mAt(at) {}
  void MessageReceivedFromGateway(const MessageRef&, void*) override {}
  uint64 GetPulseTime(const PulseTimes&) override { return mAt; }
  void Pulse(const PulseTimes&) override { EndServer(); }

 private:
  uint64 mAt;
};

/** Runs a checker of owner against endpoint, pinging at the interval given, until the owner heard
 *  something (or 30 s passed). */
void RunChecker(FakeOwner& owner, const IPAddressAndPort& endpoint, uint64& retStart,
                uint64 pingInterval = PingCheckerSession::kPingIntervalMicros) {
  ReflectServer server;
  server.SetDoLogging(false);
  retStart = GetRunTimeMicros();
  owner.checker.SetRef(new PingCheckerSession(&owner, endpoint, retStart, pingInterval));
  ASSERT_TRUE(server.AddNewSession(owner.checker).IsOK());
  ASSERT_TRUE(server.AddNewSession(AbstractReflectSessionRef(new Deadline(retStart + 30000000))).IsOK());
  (void)server.ServerProcessLoop();
  server.Cleanup();
}

std::vector<std::string> PingNumbers(const std::vector<LogLineCatcher::Line>& lines) {
  std::vector<std::string> numbers;
  for (const LogLineCatcher::Line& l : lines) {
    const size_t at = l.text.find("UDP ping #");
    if (at != std::string::npos) numbers.push_back(l.text.substr(at + 10, l.text.find(' ', at + 10) - at - 10));
  }
  return numbers;
}

TEST(PingCheckerSession, AnyMessageBackIsAPongThatEndsTheCheckerAfterOnePing) {
  MessageRef withFields = GetMessageFromPool(FourCC("!Pr5"));
  (void)withFields()->AddString("anything", "at all");
  const MessageRef answers[] = {GetMessageFromPool(), withFields};
  for (const MessageRef& answer : answers) {
    PingPort port(answer);
    FakeOwner owner;
    uint64 start = 0;
    // An interval longer than any wait for the pong: the one ping is the first, wherever the loop
    // gets to the answer.
    RunChecker(owner, port.GetEndpoint(), start, 60000000);
    EXPECT_EQ(owner.heard, std::vector<std::string>{"pong"}) << "answer '" << answer()->What() << "'";
    EXPECT_EQ(port.GetNumPings(), 1);
  }
}

// When the loop runs each pulse is its business (a busy machine runs some late, and then numbers
// are skipped: see the next test, which drives the pulses itself): what holds is at most ten pings,
// numbered upwards, and the disconnect not before the second is up.
TEST(PingCheckerSession, WithoutAPongAtMostTenPingsGoOutAndTheOwnerIsDisconnectedOneSecondAfterTheStart) {
  PingPort port{MessageRef()};
  FakeOwner owner;
  LogLineCatcher::Get().Take();
  uint64 start = 0;
  RunChecker(owner, port.GetEndpoint(), start);
  const std::vector<LogLineCatcher::Line> lines = LogLineCatcher::Get().Take();

  EXPECT_EQ(owner.heard, std::vector<std::string>{"disconnect"});
  EXPECT_GE(owner.at - start, 1000000u);
  const std::vector<std::string> numbers = PingNumbers(lines);
  ASSERT_FALSE(numbers.empty());
  EXPECT_LE(numbers.size(), 10u);
  int previous = 0;
  for (const std::string& n : numbers) {
    const int number = std::stoi(n);
    EXPECT_GT(number, previous) << n;
    EXPECT_EQ(n, std::to_string(number) + "/10");
    previous = number;
  }
  EXPECT_LE(previous, 10);
  // Every ping sent arrives (loopback); the last may still be under way.
  const uint64 deadline = GetRunTimeMicros() + 30000000;
  while ((port.GetNumPings() < int(numbers.size())) && (GetRunTimeMicros() < deadline)) SleepMicros(1000);
  EXPECT_EQ(port.GetNumPings(), int(numbers.size()));
  bool gaveUp = false;
  for (const LogLineCatcher::Line& l : lines)
    gaveUp = gaveUp || ((l.level == ZORBEL_LOG_DEBUG) && (l.text.find("No pongs received, force-disconnecting") != std::string::npos));
  EXPECT_TRUE(gaveUp);
}

TEST(PingCheckerSession, APingIsNumberedByTheIntervalsElapsedSinceTheStart) {
  FakeOwner owner;
  ReflectServer server;
  server.SetDoLogging(false);
  const uint64 start = 5000000;
  owner.checker.SetRef(new PingCheckerSession(&owner, IPAddressAndPort(kLocalhostIPv6Address, 9), start));
  ASSERT_TRUE(server.AddNewSession(owner.checker).IsOK());
  PingCheckerSession& checker = *owner.checker();
  EXPECT_EQ(checker.GetPulseTime(PulseTimes(start, kNever)), start) << "the first ping is due at the start";

  struct Step {
    uint64 after;         // microseconds after the start
    const char* number;   // the ping sent ("" for none)
  };
  const Step steps[] = {
      {0, "1/10"},
      {50000, ""},        // before the next ping time
      {650000, "7/10"},   // a late pulse skips numbers
      {700000, ""},
      {750000, "8/10"},
  };
  for (const Step& s : steps) {
    LogLineCatcher::Get().Take();
    checker.Pulse(PulseTimes(start + s.after, start + s.after));
    const std::vector<std::string> numbers = PingNumbers(LogLineCatcher::Get().Take());
    EXPECT_EQ(numbers.empty() ? std::string() : numbers[0], s.number) << s.after;
  }
  EXPECT_TRUE(owner.heard.empty());
  checker.Pulse(PulseTimes(start + 1000000, start + 1000000));
  EXPECT_EQ(owner.heard, std::vector<std::string>{"disconnect"}) << "1 s after the start it gives up";
  server.Cleanup();
  EXPECT_EQ(owner.heard.size(), 1u) << "an ended checker detaches silently";
}

TEST(PingCheckerSession, DetachingWhileBoundDisconnectsTheOwnerButAnEndedCheckerDetachesSilently) {
  for (const bool endedByOwner : {false, true}) {
    FakeOwner owner;
    ReflectServer server;
    server.SetDoLogging(false);
    PingCheckerSession* checker = new PingCheckerSession(&owner, IPAddressAndPort(kLocalhostIPv6Address, 9),
                                                         GetRunTimeMicros());
    owner.checker.SetRef(checker);
    ASSERT_TRUE(server.AddNewSession(owner.checker).IsOK());
    const AbstractReflectSessionRef keep(owner.checker);
    if (endedByOwner) {
      checker->EndSession();
      owner.checker.Reset();
      EXPECT_EQ(checker->GetPingCheckerOwner(), nullptr);
    }
    server.Cleanup();  // the server goes away with the checker still in it
    EXPECT_EQ(owner.heard, endedByOwner ? std::vector<std::string>() : std::vector<std::string>{"disconnect"})
        << (endedByOwner ? "ended by its owner" : "still bound");
  }
}

}  // namespace
