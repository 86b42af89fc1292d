// The event loop under load from outside: hundreds of sessions all served while idle ones are
// held, and a peer that asks and never reads closed at its session's outgoing limit, its memory
// given back.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "ReflectorTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (its allocator stands in for the C library's).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace zorbel;
using namespace reflectortest;

namespace {

constexpr uint64 kSecond = 1000000;
constexpr uint32 kRequestCode = 0x72657175;  // 'requ'

/** Bytes the process's allocator has handed out and not got back. */
size_t BytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

/** Makes sure the process may open numDescriptors more descriptors; false when it cannot. */
bool RoomForDescriptors(rlim_t numDescriptors) {
  rlimit lim;
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return false;
  const rlim_t wanted = numDescriptors + 256;
  if (lim.rlim_cur >= wanted) return true;
  if (lim.rlim_max < wanted) return false;
  lim.rlim_cur = wanted;
  return setrlimit(RLIMIT_NOFILE, &lim) == 0;
}

}  // namespace

// Sixty-three idle connections once took every place of the loop's wait: no session after them
// was ever read. Now every session is answered in its turn, however many there are.
TEST(LoadTest, FiveHundredSessionsAnsweredWhileIdleOnesAreHeld) {
  constexpr int kIdle = 63, kActive = 500;
  if (!RoomForDescriptors(2 * (kIdle + kActive))) GTEST_SKIP() << "the descriptor limit is too low for this test";
  ServerThread server([] {
    return AbstractReflectSessionRef(new ReplyingSession(16, AbstractMessageIOGateway::kDefaultMaxOutgoingBytes));
  });
  ASSERT_NE(server.GetPort(), 0);

  // The server's ends come from socket pairs: the test is about serving, not about accepting.
  auto connectToServer = [&server]() {
    ConstSocketRef mine, theirs;
    EXPECT_TRUE(CreateConnectedSocketPair(mine, theirs, false).IsOK());
    server.Serve(theirs);
    return mine;
  };
  std::vector<ConstSocketRef> idle;
  for (int i = 0; i < kIdle; i++) idle.push_back(connectToServer());
  SleepMicros(100000);  // the idle ones are attached first

  std::vector<std::unique_ptr<TestPeer>> peers;
  for (int i = 0; i < kActive; i++) {
    peers.emplace_back(new TestPeer(connectToServer()));
    peers.back()->Send(GetMessageFromPool(kRequestCode));
  }
  int answered = 0;
  for (int i = 0; i < kActive; i++) answered += peers[i]->PumpUntil(1, 10 * kSecond) ? 1 : 0;
  EXPECT_EQ(answered, kActive);
  EXPECT_TRUE(server.Stop().IsOK());
}

// A peer that sends requests and never reads what it is answered: its session is closed, with a
// warning that names the peer's own address and port (two such peers on one host must not read as
// one), once the queued answers pass the (default) limit, and what was queued is given back, to
// the system as well.
TEST(LoadTest, APeerThatNeverReadsIsClosedAtTheLimitAndItsMemoryReturned) {
  constexpr uint32 kLimit = AbstractMessageIOGateway::kDefaultMaxOutgoingBytes;
  constexpr uint32 kReplyBytes = 4096;
  LogCapture log;
  const size_t residentBefore = ResidentBytesHeld();
  const size_t before = BytesInUse();
  ServerThread server([] { return AbstractReflectSessionRef(new ReplyingSession(kReplyBytes, kLimit)); });
  ASSERT_NE(server.GetPort(), 0);

  // A small receive buffer on the peer's side, so that the answers pile up in the server.
  ConstSocketRef peer = ConnectWithSmallReceiveBuffer(server.GetPort());
  ASSERT_NE(peer(), nullptr);
  sockaddr_in6 own = {};
  socklen_t ownLength = sizeof(own);
  ASSERT_EQ(getsockname(GetSocketDescriptor(peer), reinterpret_cast<sockaddr*>(&own), &ownLength), 0);
  const std::string peerText = "from [::1]:" + std::to_string(ntohs(own.sin6_port)) + " ";

  // Each request of 20 bytes is answered with 4 KB: without a limit the server grows by 200 times
  // what the peer sends, for as long as it sends.
  MessageIOGateway framer;
  const ByteBufferRef frameBuffer = framer.FlattenHeaderAndMessage(GetMessageFromPool(kRequestCode));
  const std::vector<uint8> frame(frameBuffer()->GetBuffer(), frameBuffer()->GetBuffer() + frameBuffer()->GetNumBytes());
  bool closed = false;
  size_t peak = before;
  const uint64 deadline = GetRunTimeMicros() + 30 * kSecond;
  for (int sent = 0; (sent < 400000) && !closed && (GetRunTimeMicros() < deadline);) {
    const int32 r = SendData(peer, frame.data(), uint32(frame.size()), false);
    if (r < 0) closed = true;
    if (r > 0) sent++;
    if (r == 0) SleepMicros(1000);
    if ((sent % 256) == 0) peak = std::max(peak, BytesInUse());
  }
  EXPECT_TRUE(closed) << "the server kept the connection";
  // The session is detached at the end of the loop's iteration and its queue is freed by the
  // release worker after that, each in its own time on a busy machine: wait for the memory to
  // come back rather than for a fixed time, and fail only if it never does.
  const uint64 returnDeadline = GetRunTimeMicros() + 30 * kSecond;
  while ((BytesInUse() >= before + 1024 * 1024) && (GetRunTimeMicros() < returnDeadline)) SleepMicros(10000);
  const size_t after = BytesInUse();
  const size_t residentAfter = ResidentBytesHeld();
  EXPECT_TRUE(server.Stop().IsOK());

  EXPECT_EQ(log.Count(peerText + "does not take its output: its outgoing queue passed its limit of " +
                      std::to_string(kLimit) + " bytes, closing the connection."),
            1)
      << log.All();
  EXPECT_LT(peak, before + 2 * size_t(kLimit)) << "the queue grew past its limit";
  EXPECT_LT(after, before + 1024 * 1024) << "memory stayed in use after the session ended";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The sanitizers' allocators keep freed memory by design; the system's gives it back.
  EXPECT_LT(residentAfter, residentBefore + 16 * 1024 * 1024) << "the process stayed as large as the flood made it";
#else
  (void)residentBefore;
  (void)residentAfter;
#endif
}
