// What every session of the simulator gets whatever its protocol: keep-alives, every frame
// encoding, a broken stream ending only that session, the UDP ping port, and the scripted actions.
#include <gtest/gtest.h>

#include <cstring>

#include "../SimTestSupport.h"
#include "StreamSession.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "system/TimeUtilityFunctions.h"

using namespace simtest;
using namespace orvacommon;

namespace {

// The one address most tests subscribe to, so a reply of exactly one pair shows that a session is
// still served.
const ControlPointAddress kLevel(CPK_Input, CPK_Level, 3);

// The tests below take the next frame as their answer, or expect none at all, so nothing may
// arrive unasked. With the push interval at zero, silence on a connection means something.
Scenario QuietClock() {
  Scenario s;
  s.clockPushMicros = 0;
  return s;
}

MessageRef KeepAlive() {
  MessageRef m = zorbel::GetMessageFromPool(FourCC("!Pc9"));
  (void)m()->AddBool("ccs_kip", true);
  return m;
}

// Asks for the single address kLevel and returns the first qnr1 that follows. A failed send is
// recorded with EXPECT, because a fatal ASSERT can't be used in a function that returns a value.
MessageRef Subscribe(FramedMessageClient& c) {
  EXPECT_EQ(c.Send(AddressesRequest(FourCC("qnt1"), {kLevel})), zorbel::kOK);
  return c.ReceiveWhat(FourCC("qnr1"), kReplyWait);
}

// An action fired by the connection that brings the count on triggerChannel to the given number: 1
// for the first client, 2 for the second. What the action applies to, its delay and its on/off
// state are left for the caller to fill in.
ScenarioAction AfterConnection(ScenarioAction::Kind kind, uint32 triggerChannel, uint32 count) {
  ScenarioAction a;
  a.kind = kind;
  a.triggerChannel = triggerChannel;
  a.triggerCount = count;
  return a;
}

// Frame headers are little-endian, as this host is.
void PutWord(zorbel::uint32 v, zorbel::uint8* at) { memcpy(at, &v, sizeof(v)); }
// Copies the bytes instead of casting the pointer, since the word may lie at any offset of a byte
// buffer, with no alignment promised.
zorbel::uint32 GetWord(const zorbel::uint8* at) {
  zorbel::uint32 v;
  memcpy(&v, at, sizeof(v));
  return v;
}

// One datagram on the socket within the wait, or an empty buffer.
std::vector<zorbel::uint8> ReceiveDatagramWithin(const zorbel::ConstSocketRef& s, uint64 timeoutMicros) {
  // The multiplexer takes an absolute wake-up time, so the timeout is added to the current run
  // time.
  zorbel::SocketMultiplexer m;
  (void)m.RegisterSocketForRead(zorbel::GetSocketDescriptor(s));
  std::vector<zorbel::uint8> buf(2048);
  if (m.WaitForEvents(zorbel::GetRunTimeMicros() + timeoutMicros) <= 0) return {};
  // The multiplexer has reported the socket ready, so the read need not block.
  const zorbel::int32 n = zorbel::ReceiveDatagram(s, buf.data(), uint32(buf.size()), false);
  // A failed read ends as an empty buffer too, the same result as a timeout; callers need only
  // check for emptiness.
  buf.resize((n > 0) ? size_t(n) : 0);
  return buf;
}

}  // namespace

TEST(SessionBehaviourTest, KeepAlivesArePingsAnsweredWithTheSameFieldsOnBothSessions) {
  RunningSimulator sim(QuietClock());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  for (uint32 channel : {uint32(kControlPointChannel), uint32(kAutomationChannel)}) {
    auto c = sim.Connect(channel);
    ASSERT_EQ(c->Send(KeepAlive()), zorbel::kOK);
    // Receive takes whatever frame comes next, so the pong has to be the very first thing the
    // session sends.
    MessageRef pong = c->Receive(kReplyWait);
    ASSERT_NE(pong(), nullptr) << "channel " << channel;
    EXPECT_EQ(pong()->What(), FourCC("!Pr5"));
    bool kip = false;
    EXPECT_EQ(pong()->FindBool("ccs_kip", kip), zorbel::kOK);
    EXPECT_TRUE(kip);
  }
}

// Each case breaks a fresh connection while one healthy session stays open through all of them.
// That session subscribes again after every break, which shows that neither its stream nor the
// simulator was harmed.
TEST(SessionBehaviourTest, ABrokenStreamEndsOnlyItsOwnSession) {
  struct Case {
    const char* what;
    zorbel::uint32 bodySize;
    zorbel::uint32 encoding;
  };
  // Each frame sent is 12 bytes: size word, encoding word and 4 bytes of body. The first and third
  // cases announce exactly those 4 bytes, so the frame is complete and only its encoding or
  // content is wrong. The second announces one byte more than the maximum but delivers 4, so the
  // close has to come from the header alone, without waiting for the body.
  const Case cases[] = {
      {"an unknown encoding word", 4, FourCC("XXXX")},
      {"a body larger than any frame taken", StreamSession::kMaxIncomingFrameBytes + 1, zorbel::kMessageEncodingPlain},
      {"a compressed body that does not inflate", 4, zorbel::kMessageEncodingLevel1},
  };
  RunningSimulator sim(QuietClock());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto healthy = sim.Connect(kControlPointChannel);
  for (const Case& tc : cases) {
    auto broken = sim.Connect(kControlPointChannel);
    zorbel::uint8 frame[12];
    PutWord(tc.bodySize, frame);
    PutWord(tc.encoding, frame + 4);
    PutWord(0xDEADBEEF, frame + 8);
    ASSERT_EQ(broken->SendRawBytes(frame, sizeof(frame)), zorbel::kOK);
    EXPECT_TRUE(broken->WaitForClose(kReplyWait)) << tc.what;
    EXPECT_EQ(PairsOf(Subscribe(*healthy)).size(), 1u) << tc.what;
  }
  // One close for each case; a fourth would mean that the healthy session had ended as well.
  EXPECT_EQ(sim.CountLog("close cp#"), 3) << sim.AllLog();
}

TEST(SessionBehaviourTest, AClientThatReadsNothingLosesOnlyItsOwnSessionOnceItsAnswersPassTheLimit) {
  Scenario s = QuietClock();
  s.maxOutgoingBytes = 512 * 1024;
  RunningSimulator sim(s);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto healthy = sim.Connect(kControlPointChannel);

  // A raw connection that asks again and again and never reads: each answer (some 10,000 values)
  // fits the limit, the pile of them behind the socket buffers does not.
  const zorbel::ConstSocketRef deaf = zorbel::Connect(zorbel::kLocalhostIPv6Address, sim.Sim().GetControlPointPort());
  ASSERT_NE(deaf(), nullptr);
  BlockAddressSet block;
  // Inputs 0 to 312 times levels 0 to 31 make 313 * 32 = 10,016 addresses, and each request asks
  // for all of them.
  block.SetCorners(ControlPointAddress(CPK_Input, 0, CPK_Level, 0), ControlPointAddress(CPK_Input, 312, CPK_Level, 31));
  zorbel::MessageIOGateway framing;
  // Flattened once; the loop below sends the same bytes again and again, which keeps the client's
  // side cheap.
  const zorbel::ByteBufferRef request =
      framing.FlattenHeaderAndMessage(CreateGatewayMessage(FourCC("qnt1"), &block, nullptr, 0));
  ASSERT_NE(request(), nullptr);
  const char* const kLimitText = "closed: the client leaves too much of its output unread";
  // A handful of answers pass the limit; far more requests than that, but few enough that a
  // system without the limit only queues some tens of megabytes.
  for (int i = 0; i < 200; i++)
    if (zorbel::SendData(deaf, request()->GetBuffer(), request()->GetNumBytes(), true) < 0) break;
  // Building that many answers takes a while on a slow machine (or under a sanitizer): a generous wait.
  ASSERT_TRUE(sim.WaitForLog(kLimitText, 20000000)) << sim.AllLog().substr(0, 4000);

  const std::string all = sim.AllLog();
  const size_t warned = all.find(kLimitText);
  // Works back from the warning text to the start of its own line, then skips the five characters
  // of "warn " to reach the channel name. From "warn cp#2 closed: ..." the next line cuts "cp#2",
  // ending at the first space.
  const size_t channelAt = all.rfind("warn cp#", warned) + 5;
  const std::string channel = all.substr(channelAt, all.find(' ', channelAt) - channelAt);
  EXPECT_TRUE(sim.WaitForLog("close " + channel)) << channel;
  // Two control point sessions were open, and only the deaf one may have been closed.
  EXPECT_EQ(sim.CountLog("close cp#"), 1);
  EXPECT_EQ(PairsOf(Subscribe(*healthy)).size(), 1u) << "the other session is served on";
}

// Works on a raw socket, because the encoding word of the answer has to be seen in the header
// before anything decodes the frame.
TEST(SessionBehaviourTest, CompressedFramesAreReadAndAnswersGoOutPlain) {
  RunningSimulator sim(QuietClock());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  const zorbel::ConstSocketRef s = zorbel::Connect(zorbel::kLocalhostIPv6Address, sim.Sim().GetControlPointPort());
  ASSERT_NE(s(), nullptr);
  zorbel::MessageIOGateway compressor(zorbel::kMessageEncodingLevel9);
  const zorbel::ByteBufferRef frame = compressor.FlattenHeaderAndMessage(AddressesRequest(FourCC("qnt1"), {kLevel}));
  ASSERT_NE(frame(), nullptr);
  // Makes sure the request really went through compression; had the gateway framed it plain, the
  // test would prove nothing about reading compressed frames.
  ASSERT_EQ(GetWord(frame()->GetBuffer() + 4), zorbel::kMessageEncodingLevel9);
  ASSERT_EQ(zorbel::SendData(s, frame()->GetBuffer(), frame()->GetNumBytes(), true), zorbel::int32(frame()->GetNumBytes()));

  zorbel::uint8 header[8];
  ASSERT_EQ(zorbel::ReceiveData(s, header, sizeof(header), true), 8);
  EXPECT_EQ(GetWord(header + 4), zorbel::kMessageEncodingPlain);
  // The first header word is the size of the body alone, without the 8 header bytes already read.
  std::vector<zorbel::uint8> body(GetWord(header));
  // A stream read may return fewer bytes than asked for, so the loop adds up the pieces. A result
  // of zero or less ends the test instead of looping forever.
  for (size_t got = 0; got < body.size();) {
    const zorbel::int32 n = zorbel::ReceiveData(s, body.data() + got, uint32(body.size() - got), true);
    ASSERT_GT(n, 0);
    got += size_t(n);
  }
  MessageRef reply = zorbel::GetMessageFromPool(body.data(), uint32(body.size()));
  ASSERT_NE(reply(), nullptr);
  EXPECT_EQ(reply()->What(), FourCC("qnr1"));
}

TEST(SessionBehaviourTest, UdpPingsAreAnsweredWithTheEmptyMessageUntilTheyAreSwitchedOff) {
  Scenario s = QuietClock();
  // Fires on the first control point connection. The test opens none until it has seen a ping
  // answered, so both states are covered in one run.
  ScenarioAction off = AfterConnection(ScenarioAction::kAnswerPings, kControlPointChannel, 1);
  off.enabled = false;
  off.text = "udp";
  (void)s.actions.AddTail(off);
  RunningSimulator sim(s);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);

  const zorbel::ConstSocketRef udp = zorbel::CreateUDPSocket();
  // Port 0 lets the system pick a free port; the answer comes back to that port on the loopback
  // address.
  ASSERT_EQ(zorbel::BindUDPSocket(udp, 0, nullptr, &zorbel::kLocalhostIPv6Address), zorbel::kOK);
  zorbel::MessageIOGateway framing;
  const zorbel::ByteBufferRef ping = framing.FlattenHeaderAndMessage(zorbel::GetMessageFromPool());
  auto sendPing = [&]() {
    return zorbel::SendDatagram(udp, ping()->GetBuffer(), ping()->GetNumBytes(), false, zorbel::kLocalhostIPv6Address,
                                sim.Sim().GetPingPort());
  };
  ASSERT_GT(sendPing(), 0);
  const std::vector<zorbel::uint8> pong = ReceiveDatagramWithin(udp, kReplyWait);
  ASSERT_FALSE(pong.empty());
  MessageRef answer = framing.UnflattenHeaderAndMessage(zorbel::GetByteBufferFromPool(uint32(pong.size()), pong.data()));
  ASSERT_NE(answer(), nullptr);
  EXPECT_EQ(answer()->What(), 0u);
  EXPECT_FALSE(answer()->HasFields());

  auto c = sim.Connect(kControlPointChannel);  // switches UDP pings off
  // The second ping must not leave before the action has run, or it could still be answered; the
  // log line marks that moment.
  ASSERT_TRUE(sim.WaitForLog("action pings \"udp\" off"));
  ASSERT_GT(sendPing(), 0);
  EXPECT_TRUE(ReceiveDatagramWithin(udp, kSilenceWait).empty());
  ASSERT_EQ(c->Send(KeepAlive()), zorbel::kOK);
  EXPECT_NE(c->ReceiveWhat(FourCC("!Pr5"), kReplyWait)(), nullptr) << "keep-alives are still answered";
}

TEST(SessionBehaviourTest, TimedValueChangeReachesTheSubscribers) {
  Scenario s = QuietClock();
  ScenarioAction change;
  change.kind = ScenarioAction::kSetValue;
  // The change comes 0.2 s in, which leaves time for the subscription to be answered with the old
  // value first. The change then arrives as a second qnr1.
  change.atMicros = 200000;
  change.address = kLevel;
  change.value = ControlPointValue(-12.0f);
  (void)s.actions.AddTail(change);
  RunningSimulator sim(s);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto c = sim.Connect(kControlPointChannel);
  ASSERT_EQ(PairsOf(Subscribe(*c)).size(), 1u);
  const auto told = PairsOf(c->ReceiveWhat(FourCC("qnr1"), kReplyWait));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].second, ControlPointValue(-12.0f));
}

TEST(SessionBehaviourTest, ARepeatedActionRunsItsTimesAndMovesEachRowOnAStep) {
  // Rows 1 and 2 moved three times, 20 ms apart, from the first signal on: run k puts row n at
  // x = -1000 + k + 37 n, y = 0.5 + n.
  Scenario s = QuietClock();
  ScenarioAction move;
  move.kind = ScenarioAction::kMovePositions;
  // The first run waits for the first raised signal, so the test decides when the moves begin.
  move.signalCount = 1;
  move.repeatMicros = 20000;
  move.repeatCount = 3;
  move.firstChannel = 1;
  move.numChannels = 2;
  move.yOffset = 0.5f;
  (void)s.actions.AddTail(move);
  RunningSimulator sim(s);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  const ControlPointAddress row1(CPK_MatrixRow, CPK_Position, 1), row2(CPK_MatrixRow, CPK_Position, 2);
  auto c = sim.Connect(kControlPointChannel);
  ASSERT_EQ(c->Send(AddressesRequest(FourCC("qnt1"), {row1, row2})), zorbel::kOK);
  ASSERT_EQ(PairsOf(c->ReceiveWhat(FourCC("qnr1"), kReplyWait)).size(), 2u);
  // Raised only after the subscription has been answered; otherwise the first runs could be over
  // before there is a subscriber to tell.
  sim.Sim().RaiseSignal();

  struct Expected {
    ControlPointAddress address;
    float x, y;
  };
  // Both rows of a run come before the next run. Run 0 puts row 1 at x = -1000 + 0 + 37 = -963 and
  // row 2 at -1000 + 0 + 74 = -926; each later run adds 1 to x, while y stays at 0.5 + n.
  const Expected expected[] = {
      {row1, -963.0f, 1.5f}, {row2, -926.0f, 2.5f}, {row1, -962.0f, 1.5f},
      {row2, -925.0f, 2.5f}, {row1, -961.0f, 1.5f}, {row2, -924.0f, 2.5f},
  };
  std::vector<std::pair<ControlPointAddress, ControlPointValue>> told;
  // The six changes may come in any grouping of messages, so pairs are collected until there are
  // enough. A reply without pairs, as after a timeout, ends the loop and lets the size check
  // report it.
  while (told.size() < std::size(expected)) {
    const auto pairs = PairsOf(c->ReceiveWhat(FourCC("qnr1"), kReplyWait));
    if (pairs.empty()) break;
    told.insert(told.end(), pairs.begin(), pairs.end());
  }
  ASSERT_EQ(told.size(), std::size(expected)) << sim.AllLog();
  for (size_t i = 0; i < told.size(); i++) {
    EXPECT_EQ(told[i].first, expected[i].address) << i;
    EXPECT_EQ(told[i].second, ControlPointValue(zorbel::Point(expected[i].x, expected[i].y))) << i;
  }
  EXPECT_EQ(c->Receive(kSilenceWait)(), nullptr) << "three runs, no more";
  EXPECT_EQ(sim.CountLog("action movePositions rows 1..2 run "), 3);
}

TEST(SessionBehaviourTest, SessionsAreDroppedAndRefusedAfterConnections) {
  Scenario s = QuietClock();
  // Three actions on two triggers: the first control point connection leads to the drop 0.1 s
  // later, the first automation connection turns refusal on, and the second turns it off.
  // Automation connections serve as the switch because the refusal covers only the control point
  // channel.
  ScenarioAction drop = AfterConnection(ScenarioAction::kDropSessions, kControlPointChannel, 1);
  drop.channel = kControlPointChannel;
  drop.delayMicros = 100000;
  ScenarioAction refuse = AfterConnection(ScenarioAction::kRefuseSessions, kAutomationChannel, 1);
  refuse.channel = kControlPointChannel;
  ScenarioAction resume = AfterConnection(ScenarioAction::kRefuseSessions, kAutomationChannel, 2);
  resume.channel = kControlPointChannel;
  resume.enabled = false;
  for (const auto& a : {drop, refuse, resume}) (void)s.actions.AddTail(a);
  RunningSimulator sim(s);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);

  auto first = sim.Connect(kControlPointChannel);
  auto automation = sim.Connect(kAutomationChannel);
  EXPECT_TRUE(first->WaitForClose(kReplyWait)) << "dropped 0.1 s after the first connection";
  EXPECT_FALSE(automation->IsClosed());

  // The client's connect can return before the simulator has acted on it, so the log line is
  // awaited before refusal is tested.
  ASSERT_TRUE(sim.WaitForLog("action refuseSessions on"));
  FramedMessageClient refused;
  EXPECT_NE(refused.Connect(zorbel::kLocalhostIPv6Address, sim.Sim().GetControlPointPort()), zorbel::kOK);

  auto again = sim.Connect(kAutomationChannel);
  ASSERT_TRUE(sim.WaitForLog("action refuseSessions off"));
  auto later = sim.Connect(kControlPointChannel);
  EXPECT_EQ(PairsOf(Subscribe(*later)).size(), 1u) << "the same port takes sessions again\n" << sim.AllLog();
}

TEST(SessionBehaviourTest, ASilentSystemAnswersNothingButKeepsItsSessions) {
  Scenario s = QuietClock();
  // The second control point connection is the trigger, so the first session can subscribe and be
  // answered while the simulator still talks.
  ScenarioAction silent = AfterConnection(ScenarioAction::kSilent, kControlPointChannel, 2);
  (void)s.actions.AddTail(silent);
  RunningSimulator sim(s);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto c = sim.Connect(kControlPointChannel);
  ASSERT_EQ(PairsOf(Subscribe(*c)).size(), 1u);
  auto trigger = sim.Connect(kControlPointChannel);
  ASSERT_TRUE(sim.WaitForLog("action silent on"));
  ASSERT_EQ(c->Send(KeepAlive()), zorbel::kOK);
  ASSERT_EQ(c->Send(AddressesRequest(FourCC("qnt1"), {kLevel})), zorbel::kOK);
  // Neither the pong nor the qnr1 may come: Receive would return a frame of either kind.
  EXPECT_EQ(c->Receive(kSilenceWait)(), nullptr);
  EXPECT_FALSE(c->IsClosed());
}

TEST(SessionBehaviourTest, StopActionEndsTheSimulatorAndItsSessions) {
  Scenario s = QuietClock();
  ScenarioAction stop = AfterConnection(ScenarioAction::kStop, kAutomationChannel, 1);
  // The delay runs from the automation connection, so the control point session is already
  // subscribed when the stop comes.
  stop.delayMicros = 50000;
  (void)s.actions.AddTail(stop);
  RunningSimulator sim(s);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto c = sim.Connect(kControlPointChannel);
  ASSERT_EQ(PairsOf(Subscribe(*c)).size(), 1u);
  auto trigger = sim.Connect(kAutomationChannel);
  EXPECT_TRUE(sim.WaitForLog("info stopped"));
  EXPECT_TRUE(c->WaitForClose(kReplyWait));
}
