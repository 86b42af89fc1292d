// The owner's writes through the sessions' doors: while the control point session holds nothing to
// write the owner writes to its socket itself, and otherwise hands its Messages to the connection
// thread. Against a raw receiver on [::1]:38002 (the test program's own network namespace) that
// stops reading for a while, so that the socket fills: owner writes then go in part, the rest and
// everything after it through the thread, and the thread's own keep-alives come in between.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConnectionTestSupport.h"
#include "glue/ConnectionProtocol.h"
#include "glue/CoreConnectionModule.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "support/ByteOrder.h"

using namespace orvacommon;
using namespace connectiontest;
using zorbel::FourCC;
using zorbel::MessageRef;
using zorbel::uint32;

namespace {

constexpr uint32 kNumberedCode = FourCC("ordr");
constexpr char kSequenceField[] = "seq";

/** Accepts the module's two sessions and reads the control point session's frames into Messages,
 *  in the order they arrive; reads nothing while paused. */
class FrameRecorder {
 public:
  bool Start() {
    for (zorbel::uint16 base : {kControlPointSessionBasePort, kAutomationSessionBasePort}) {
      zorbel::ConstSocketRef listener =
          zorbel::CreateAcceptingSocket(base, 1, nullptr, &zorbel::kLocalhostIPv6Address, true);
      if (!listener()) return false;
      // A small window, so that the module's socket fills soon while nothing is read.
      (void)zorbel::SetSocketReceiveBufferSize(listener, 16 * 1024);
      (base == kControlPointSessionBasePort ? mControlPointListener : mAutomationListener) = listener;
    }
    mThread = std::thread([this] { Run(); });
    return true;
  }
  void Stop() {
    mStopping = true;
    if (mThread.joinable()) mThread.join();
  }
  std::vector<MessageRef> Received() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mReceived;
  }
  std::atomic<bool> paused{false};
  std::atomic<bool> slow{false};  // reads a little at a time
  std::atomic<bool> broken{false};

 private:
  void Run() {
    const zorbel::ConstSocketRef session = zorbel::Accept(mControlPointListener);
    const zorbel::ConstSocketRef automation = zorbel::Accept(mAutomationListener);
    if (!session() || !automation()) return;
    (void)zorbel::SetSocketBlockingEnabled(session, false);
    std::vector<zorbel::uint8> stream, chunk(65536);
    while (!mStopping) {
      if (paused) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (slow) std::this_thread::sleep_for(std::chrono::microseconds(500));
      const zorbel::int32 n = zorbel::ReceiveData(session, chunk.data(), slow ? 4096 : uint32(chunk.size()), false);
      if (n < 0) return;
      if (n == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      stream.insert(stream.end(), chunk.begin(), chunk.begin() + n);
      size_t at = 0;
      while (stream.size() - at >= zorbel::MessageIOGateway::kFrameHeaderSize) {
        const uint32 body = zorbel::ReadLittleEndian32(stream.data() + at);
        if (stream.size() - at < zorbel::MessageIOGateway::kFrameHeaderSize + body) break;
        MessageRef m = zorbel::GetMessageFromPool(stream.data() + at + zorbel::MessageIOGateway::kFrameHeaderSize, body);
        if (m() == nullptr || zorbel::ReadLittleEndian32(stream.data() + at + 4) != zorbel::kMessageEncodingPlain)
          broken = true;  // a frame cut or mixed into another
        std::lock_guard<std::mutex> lock(mMutex);
        mReceived.push_back(m);
        at += zorbel::MessageIOGateway::kFrameHeaderSize + body;
      }
      stream.erase(stream.begin(), stream.begin() + long(at));
    }
  }

  zorbel::ConstSocketRef mControlPointListener, mAutomationListener;
  std::thread mThread;
  std::atomic<bool> mStopping{false};
  std::mutex mMutex;
  std::vector<MessageRef> mReceived;
};

MessageRef Numbered(uint32 seq, uint32 payloadBytes) {
  MessageRef m = zorbel::GetMessageFromPool(kNumberedCode);
  EXPECT_EQ(m()->AddInt32(kSequenceField, zorbel::int32(seq)), zorbel::kOK);
  if (payloadBytes > 0) {
    const std::vector<zorbel::uint8> payload(payloadBytes, zorbel::uint8(seq));
    EXPECT_EQ(m()->AddData("payload", zorbel::kRawDataTypeCode, payload.data(), payloadBytes), zorbel::kOK);
  }
  return m;
}

class CoreConnectionDirectOutputTest : public ModuleFixture {};

// Owner writes, written by the owner whole or in part and by the thread, and the thread's own
// keep-alives all reach the system whole and in the order they were written.
TEST_F(CoreConnectionDirectOutputTest, OwnerAndThreadWritesKeepTheirOrder) {
  REQUIRE_PRIVATE_NETWORK();
  FrameRecorder recorder;
  ASSERT_TRUE(recorder.Start());
  module.reset(new CoreConnectionModule(&mechanism, CoreConnectionTarget(zorbel::kLocalhostIPv6Address, 0)));
  ASSERT_EQ(module->Start(), zorbel::kOK);
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return module->GetMixerGateway()->IsConnected(); }));
  zorbel::DirectOutputDoor& door = *module->GetImplementation().GetDirectOutputDoor(false);
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return door.IsOpen(); })) << "the door never opened";
  INetworkTransmitter* transmitter = module->GetImplementation().GetTransmitter();

  // While nothing is read: the socket fills within the first Messages, the rest waits with the
  // thread, which after a second without input queues a keep-alive of its own behind them; then
  // more of the owner's behind that.
  uint32 seq = 0;
  recorder.paused = true;
  for (; seq < 200; seq++) ASSERT_EQ(transmitter->SendMessageToServer(Numbered(seq, 16 * 1024), 0), zorbel::kOK);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  for (; seq < 400; seq++) ASSERT_EQ(transmitter->SendMessageToServer(Numbered(seq, 16 * 1024), 0), zorbel::kOK);
  recorder.paused = false;
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return door.IsOpen(); }, 10000000)) << "the door did not open again";
  // A burst to a reader that takes less than it is sent: the socket fills and drains over and
  // over, and the door opens and closes with it.
  recorder.slow = true;
  const uint32 burstEnd = seq + 2000;
  for (; seq < burstEnd; seq++) ASSERT_EQ(transmitter->SendMessageToServer(Numbered(seq, 2048), 0), zorbel::kOK);
  recorder.slow = false;
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return door.IsOpen(); }, 10000000)) << "the door did not open again";
  const uint32 lastOfBursts = seq;
  // Then one at a time, each through the open door, until a keep-alive came in between (the
  // thread writes one after each second without input) and a few more followed it.
  const auto keepAliveAfterSecondPartBegan = [&recorder, lastOfBursts] {
    uint32 numbered = 0;
    for (const MessageRef& m : recorder.Received()) {
      if (m() && m()->What() == kNumberedCode) numbered++;
      if (m() && m()->What() == kKeepAliveCode && numbered > lastOfBursts) return true;
    }
    return false;
  };
  const zorbel::uint64 deadline = zorbel::GetRunTimeMicros() + 20000000;
  for (int after = 0; after < 20; seq++) {
    ASSERT_LT(zorbel::GetRunTimeMicros(), deadline) << "no keep-alive among the owner's writes";
    ASSERT_EQ(transmitter->SendMessageToServer(Numbered(seq, 0), 0), zorbel::kOK);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (keepAliveAfterSecondPartBegan()) after++;
  }
  const auto numbered = [&recorder] {
    uint32 n = 0;
    for (const MessageRef& m : recorder.Received()) n += (m() && m()->What() == kNumberedCode);
    return n;
  };
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return numbered() == seq; }, 10000000)) << numbered() << " of " << seq;
  recorder.Stop();

  EXPECT_FALSE(recorder.broken);
  EXPECT_GT(door.GetNumPartWrites(), 0u);
  EXPECT_GT(door.GetNumWholeWrites(), (seq - lastOfBursts) / 2);  // most of the last part
  uint32 expected = 0;
  std::vector<uint32> keepAlivesAfter;  // the numbered Messages before each keep-alive
  for (const MessageRef& m : recorder.Received()) {
    ASSERT_NE(m(), nullptr);
    if (m()->What() == kKeepAliveCode) {
      keepAlivesAfter.push_back(expected);
      continue;
    }
    if (m()->What() != kNumberedCode) continue;  // the stacks' own requests
    zorbel::int32 got = -1;
    ASSERT_EQ(m()->FindInt32(kSequenceField, got), zorbel::kOK);
    ASSERT_EQ(uint32(got), expected) << "out of order";
    expected++;
  }
  EXPECT_EQ(expected, seq);
  // Keep-alives (one a second, the system never writes) in the middle of both parts: among the
  // owner's Messages that the thread wrote, and between the owner's own writes.
  const auto keepAliveBetween = [&keepAlivesAfter](uint32 low, uint32 high) {
    for (uint32 after : keepAlivesAfter)
      if (after > low && after < high) return true;
    return false;
  };
  std::string where;
  for (uint32 after : keepAlivesAfter) where += " " + std::to_string(after);
  EXPECT_TRUE(keepAliveBetween(0, 400)) << "keep-alives after" << where;
  EXPECT_TRUE(keepAliveBetween(lastOfBursts, seq)) << "keep-alives after" << where;
}

}  // namespace
