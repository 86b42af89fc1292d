// The door through which an owner writes to a session's socket itself: when it writes and when it
// hands over, what a write the socket took in part leaves behind, and what the door lets go when
// its connection is over. Over a loopback TCP socket pair.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "iogateway/DirectOutputDoor.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"

using namespace zorbel;

namespace {

struct Pair {
  ConstSocketRef writer, reader;
  Pair() { EXPECT_EQ(CreateConnectedSocketPair(writer, reader, false), kOK); }
  /** Everything the reader can take now. */
  std::vector<uint8> Drain() {
    std::vector<uint8> all, chunk(1 << 16);
    for (int32 n; (n = ReceiveData(reader, chunk.data(), uint32(chunk.size()), false)) > 0;)
      all.insert(all.end(), chunk.begin(), chunk.begin() + n);
    return all;
  }
};

MessageRef Small(int32 n) {
  MessageRef m = GetMessageFromPool(FourCC("smal"));
  EXPECT_EQ(m()->AddInt32("n", n), kOK);
  return m;
}

std::vector<uint8> FrameOf(const MessageRef& m) {
  const ByteBufferRef frame = MessageIOGateway().FlattenHeaderAndMessage(m);
  return std::vector<uint8>(frame()->GetBuffer(), frame()->GetBuffer() + frame()->GetNumBytes());
}

// Who writes: the owner itself only through an open door, with nothing handed over waiting; a
// closed door, a null Message and HandOver go to the thread.
TEST(DirectOutputDoorTest, WritesWhenOpenAndHandsOverOtherwise) {
  Pair pair;
  DirectOutputDoor door;
  std::vector<MessageRef> handedOver;
  int wakes = 0;
  const auto handOver = [&](const MessageRef& m) {
    handedOver.push_back(m);
    return status_t(kOK);
  };
  const auto wake = [&] { wakes++; };

  EXPECT_EQ(door.Write(Small(1), handOver, wake), kOK);  // closed
  EXPECT_FALSE(door.TryOpen(pair.writer, [] { return false; }));  // something handed over waits
  EXPECT_FALSE(door.TryOpen(ConstSocketRef(), [] { return true; }));
  ASSERT_TRUE(door.TryOpen(pair.writer, [] { return true; }));
  const MessageRef two = Small(2);
  EXPECT_EQ(door.Write(two, handOver, wake), kOK);
  EXPECT_EQ(door.Write(MessageRef(), handOver, wake), kOK);  // null: always the thread's
  EXPECT_TRUE(door.IsOpen());
  EXPECT_EQ(door.HandOver(Small(3), handOver), kOK);
  EXPECT_FALSE(door.IsOpen());

  ASSERT_EQ(handedOver.size(), 3u);
  EXPECT_EQ(handedOver[0]()->What(), FourCC("smal"));
  EXPECT_EQ(handedOver[1](), nullptr);
  EXPECT_EQ(handedOver[2]()->What(), FourCC("smal"));
  EXPECT_EQ(pair.Drain(), FrameOf(two));  // the owner's write: the frame a plain gateway makes
  EXPECT_EQ(door.GetNumWholeWrites(), 1u);
  EXPECT_EQ(wakes, 0);
}

// A write the socket takes in part closes the door and leaves the frame for the thread, whose bytes
// after those written make up the rest of the stream; the door does not open again until the thread
// has taken it. A connection that is over takes the rest with it. A Message too large to write
// from the owner's thread goes to the thread whole.
TEST(DirectOutputDoorTest, TheRestOfAWriteInPartWaitsForTheThread) {
  for (bool detach : {false, true}) {
    SCOPED_TRACE(detach ? "detached" : "taken");
    Pair pair;
    DirectOutputDoor door;
    int handedOver = 0, wakes = 0;
    const auto handOver = [&](const MessageRef&) {
      handedOver++;
      return status_t(kOK);
    };
    MessageRef big = GetMessageFromPool(FourCC("big_"));
    const std::vector<uint8> payload(DirectOutputDoor::kMaxDirectFlatSize - 100, 0x5A);
    ASSERT_EQ(big()->AddData("p", kRawDataTypeCode, payload.data(), uint32(payload.size())), kOK);
    const std::vector<uint8> frame = FrameOf(big);
    ASSERT_TRUE(door.TryOpen(pair.writer, [] { return true; }));
    // Nothing is read: the socket fills, and one write goes in part.
    uint32 whole = 0;
    for (; whole < 10000 && door.GetNumPartWrites() == 0; whole++) {
      ASSERT_EQ(door.Write(big, handOver, [&] { wakes++; }), kOK);
      ASSERT_EQ(handedOver, 0);
    }
    ASSERT_EQ(door.GetNumPartWrites(), 1u);
    whole--;
    EXPECT_EQ(door.GetNumWholeWrites(), whole);
    EXPECT_EQ(wakes, 1);
    EXPECT_FALSE(door.IsOpen());
    EXPECT_FALSE(door.TryOpen(pair.writer, [] { return true; }));  // the rest first
    EXPECT_EQ(door.Write(Small(4), handOver, [&] { wakes++; }), kOK);
    EXPECT_EQ(handedOver, 1);

    uint32 written = 0;
    if (detach) {
      door.Detach();
      EXPECT_EQ(door.TakeRemainder(written)(), nullptr);
      continue;
    }
    const ByteBufferRef rest = door.TakeRemainder(written);
    ASSERT_NE(rest(), nullptr);
    uint32 again = 0;
    EXPECT_EQ(door.TakeRemainder(again)(), nullptr);  // taken once
    ASSERT_GT(written, 0u);
    ASSERT_LT(written, rest()->GetNumBytes());
    EXPECT_EQ(std::vector<uint8>(rest()->GetBuffer(), rest()->GetBuffer() + rest()->GetNumBytes()), frame);
    EXPECT_EQ(pair.Drain().size(), size_t(whole) * frame.size() + written);
    EXPECT_TRUE(door.TryOpen(pair.writer, [] { return true; }));

    MessageRef tooLarge = GetMessageFromPool(FourCC("huge"));
    const std::vector<uint8> more(DirectOutputDoor::kMaxDirectFlatSize + 1, 0);
    ASSERT_EQ(tooLarge()->AddData("p", kRawDataTypeCode, more.data(), uint32(more.size())), kOK);
    EXPECT_EQ(door.Write(tooLarge, handOver, [&] { wakes++; }), kOK);
    EXPECT_EQ(handedOver, 2);
    EXPECT_FALSE(door.IsOpen());
  }
}

// A door whose connection is over holds nothing that keeps its socket open: the peer sees the end
// once the session lets its own reference go. A write to a socket whose peer went is handed over.
TEST(DirectOutputDoorTest, ADetachedDoorLetsItsSocketGoAndFailedWritesAreHandedOver) {
  Pair pair;
  DirectOutputDoor door;
  ASSERT_TRUE(door.TryOpen(pair.writer, [] { return true; }));
  door.Detach();
  EXPECT_FALSE(door.IsOpen());
  pair.writer.Reset();
  uint8 byte;
  EXPECT_EQ(ReceiveData(pair.reader, &byte, 1, false), -1);  // end of stream

  Pair gone;
  ASSERT_TRUE(door.TryOpen(gone.writer, [] { return true; }));
  gone.reader.Reset();
  int handedOver = 0;
  for (int i = 0; i < 3 && handedOver == 0; i++) {  // the first send may still be taken
    EXPECT_EQ(door.Write(Small(i), [&](const MessageRef&) { handedOver++; return status_t(kOK); }, [] {}), kOK);
    if (door.IsOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(handedOver, 1);
  EXPECT_FALSE(door.IsOpen());
}

}  // namespace
