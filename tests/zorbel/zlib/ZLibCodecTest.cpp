// The codec block format, the persistent streams and the refusal of blocks that do not match
// their stated length.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ZLibTestBlocks.h"
#include "support/CountingAllocator.h"
#include "zlib/ZLibCodec.h"
#include "zlib/ZLibUtilityFunctions.h"

using namespace zorbel;
using testsupport::IndependentDeflater;
using testsupport::SampleBytes;

namespace {

std::vector<uint8_t> Bytes(const ByteBufferRef& b) {
  return b() ? std::vector<uint8_t>(b()->GetBuffer(), b()->GetBuffer() + b()->GetNumBytes()) : std::vector<uint8_t>();
}

ByteBufferRef InflateVec(ZLibCodec& codec, const std::vector<uint8_t>& block) {
  return codec.Inflate(block.data(), uint32(block.size()));
}

}  // namespace

TEST(ZLibCodecTest, TwoHundredBytesAtLevelSix) {
  const std::vector<uint8_t> raw = SampleBytes(200, 1);
  ZLibCodec codec(6);
  ByteBufferRef block = codec.Deflate(raw.data(), 200, false);
  ASSERT_NE(block(), nullptr);
  const std::vector<uint8_t> b = Bytes(block);
  const std::vector<uint8_t> header = {0x62, 0x69, 0x6C, 0x7A, 0xC8, 0x00, 0x00, 0x00};
  ASSERT_GT(b.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8), header);

  ZLibCodec fresh(6);
  EXPECT_EQ(Bytes(InflateVec(fresh, b)), raw);
}

TEST(ZLibCodecTest, HeaderAndFooterRoomSurroundTheBlock) {
  const std::vector<uint8_t> raw = SampleBytes(300, 2);
  ZLibCodec a(6), b(6);
  ByteBufferRef plain = a.Deflate(raw.data(), 300, true);
  ByteBufferRef roomy = b.Deflate(raw.data(), 300, true, 8, 5);
  ASSERT_NE(plain(), nullptr);
  ASSERT_NE(roomy(), nullptr);
  ASSERT_EQ(roomy()->GetNumBytes(), plain()->GetNumBytes() + 13);
  const std::vector<uint8_t> p = Bytes(plain), r = Bytes(roomy);
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 8, r.end() - 5), p);
  EXPECT_EQ(p[0], 0x63);  // 'zlic'
}

TEST(ZLibCodecTest, ContinuingBlocksNeedTheirStream) {
  ZLibCodec sender(6);
  const std::vector<uint8_t> first = SampleBytes(500, 3), second = SampleBytes(500, 4);
  const std::vector<uint8_t> b1 = Bytes(sender.Deflate(first.data(), 500, false));
  const std::vector<uint8_t> b2 = Bytes(sender.Deflate(second.data(), 500, false));

  ZLibCodec receiver(6);
  EXPECT_EQ(Bytes(InflateVec(receiver, b1)), first);
  EXPECT_EQ(Bytes(InflateVec(receiver, b2)), second);

  ZLibCodec fresh(6);
  EXPECT_EQ(InflateVec(fresh, b2)(), nullptr);
}

// Blocks from an independent zlib stream at every level, continuing and standing alone.
TEST(ZLibCodecTest, ReadsBlocksOfAnIndependentDeflater) {
  for (int level = 1; level <= 9; level++) {
    SCOPED_TRACE(level);
    IndependentDeflater peer(level);
    ZLibCodec codec(6);  // the receiver's level does not matter for inflating
    for (uint32_t i = 0; i < 4; i++) {
      const std::vector<uint8_t> raw = SampleBytes(100 + 300 * i, i + level);
      EXPECT_EQ(Bytes(InflateVec(codec, peer.Block(raw))), raw);
    }
    // A standing-alone block after all that, into a codec with a history of its own.
    const std::vector<uint8_t> raw = SampleBytes(777, 99);
    const std::vector<uint8_t> alone = peer.Block(raw, true);
    EXPECT_EQ(alone[0], 0x63);
    ZLibCodec other(3);
    const std::vector<uint8_t> unrelated = SampleBytes(50, 7);
    IndependentDeflater third(5);
    ASSERT_EQ(Bytes(InflateVec(other, third.Block(unrelated))), unrelated);
    EXPECT_EQ(Bytes(InflateVec(other, alone)), raw);
    EXPECT_EQ(Bytes(InflateVec(codec, alone)), raw);
  }
}

// The stated raw length must be the inflated length exactly. A block that holds more than it
// states must not be accepted cut short: its rest would stay in the stream and spoil the next.
TEST(ZLibCodecTest, RefusesBlocksWhoseLengthDiffersEitherWay) {
  struct Case {
    const char* what;
    int64_t delta;
  };
  const Case cases[] = {{"stated 10 more", 10}, {"stated 1 more", 1}, {"stated 10 fewer", -10},
                        {"stated 1 fewer", -1}, {"stated 0", -400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool standAlone : {false, true}) {
      IndependentDeflater peer(6);
      const std::vector<uint8_t> raw = SampleBytes(400, 5);
      ZLibCodec codec(6);
      EXPECT_EQ(InflateVec(codec, peer.Block(raw, standAlone, int64_t(raw.size()) + c.delta))(), nullptr);
    }
  }
  // A correct block of the same stream still reads with the right length.
  IndependentDeflater peer(6);
  ZLibCodec codec(6);
  const std::vector<uint8_t> raw = SampleBytes(400, 5);
  EXPECT_EQ(Bytes(InflateVec(codec, peer.Block(raw))), raw);
}

TEST(ZLibCodecTest, BadHeadersLeaveTheStreamUntouched) {
  IndependentDeflater peer(6);
  ZLibCodec codec(6);
  const std::vector<uint8_t> raw1 = SampleBytes(300, 8), raw2 = SampleBytes(300, 9);
  ASSERT_EQ(Bytes(InflateVec(codec, peer.Block(raw1))), raw1);
  const std::vector<uint8_t> good = peer.Block(raw2);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> zlid = good;
  zlid[0] = 0x64;
  std::vector<uint8_t> huge = good;
  huge[4] = huge[5] = huge[6] = 0;
  huge[7] = 0x80;
  const Case cases[] = {
      {"marker zlid", zlid},
      {"seven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
      {"raw length 2^31", huge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InflateVec(codec, c.bytes)(), nullptr);
  }
  EXPECT_EQ(codec.Inflate(nullptr, 100)(), nullptr);
  EXPECT_EQ(Bytes(InflateVec(codec, good)), raw2);  // the stream was not touched
}

// The output buffer follows what zlib really produces: a stated length costs nothing by itself,
// a caller's limit refuses a block before it is touched, and a block that holds more than it
// states is refused as soon as the stated length is passed.
TEST(ZLibCodecTest, InflatingTakesMemoryAsTheOutputComes) {
  const std::vector<uint8_t> zeros(8 << 20, 0);
  struct Case {
    const char* what;
    uint32_t stated;
    uint32_t limit;
    bool reads;
  };
  const Case cases[] = {
      {"8 MiB stated and held", uint32_t(zeros.size()), 0xFFFFFFFF, true},
      {"8 MiB over a limit of 1 MiB", uint32_t(zeros.size()), 1 << 20, false},
      {"8 MiB stating 1000 bytes", 1000, 0xFFFFFFFF, false},
      {"8 MiB stating 2 GiB - 1", 0x7FFFFFFF, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IndependentDeflater peer(9);
    const std::vector<uint8_t> block = peer.Block(zeros, true, c.stated);
    ZLibCodec codec(6);
    ByteBufferRef raw;
    uint64_t largeBlocks = 0;
    {
      // A buffer that grows with the output is never more than twice the 8 MiB it holds.
      testsupport::ScopedAllocationFailure noAheadOfTheOutput(17 << 20, ~size_t(0));
      raw = codec.Inflate(block.data(), uint32_t(block.size()), c.limit);
      largeBlocks = noAheadOfTheOutput.Refused();
    }
    EXPECT_EQ(largeBlocks, 0u);
    EXPECT_EQ(raw() != nullptr, c.reads);
    if (c.reads) { EXPECT_EQ(Bytes(raw), zeros); }
  }

  // A refused stated length leaves the stream as it was: the next block of the stream still reads.
  IndependentDeflater peer(6);
  ZLibCodec codec(6);
  const std::vector<uint8_t> first = SampleBytes(5000, 3), second = SampleBytes(5000, 4);
  const std::vector<uint8_t> b1 = peer.Block(first), b2 = peer.Block(second);
  EXPECT_EQ(codec.Inflate(b1.data(), uint32_t(b1.size()), 4999)(), nullptr);
  EXPECT_EQ(Bytes(InflateVec(codec, b1)), first);
  EXPECT_EQ(Bytes(InflateVec(codec, b2)), second);
}

// Inflating in steps gives the same bytes as inflating at once, never more than a step's worth of
// output per call, and refuses a block the moment its output passes what it states, at the step
// where it passes, not at the end of a bomb. A continuing block after a stepped one still reads.
TEST(ZLibCodecTest, SteppedInflationIsBoundedPerStepAndRefusesAsItPasses) {
  constexpr uint32_t kStep = 64 * 1024;
  const std::vector<uint8_t> raw = SampleBytes(1 << 20, 9), next = SampleBytes(3000, 2);
  const std::vector<uint8_t> zeros(8 << 20, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> input;
    int64_t stated;  // -1: the real length
    status_t result;
    uint32_t refusedAfter;  // the stated length a bomb is refused at (0 for a block that reads)
  };
  const Case cases[] = {
      {"a megabyte of text", raw, -1, kOK, 0},
      {"a bomb stating 200 KiB", zeros, 200 * 1024, kInflatedSizeMismatch, 200 * 1024},
      {"a bomb stating more than the limit", zeros, 64 << 20, kInflatedSizeOutOfRange, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IndependentDeflater peer(6);
    const std::vector<uint8_t> block = peer.Block(c.input, false, c.stated), after = peer.Block(next);
    ZLibCodec codec(6);
    status_t r = codec.BeginInflate(block.data(), uint32_t(block.size()), 32 << 20);
    if (c.result == kInflatedSizeOutOfRange) {
      EXPECT_EQ(r, kInflatedSizeOutOfRange);
      EXPECT_FALSE(codec.IsInflating());
      continue;
    }
    ASSERT_EQ(r, kOK);
    bool done = false;
    uint32_t steps = 0, before = 0;
    while (r.IsOK() && !done) {
      before = codec.GetInflatedSoFar();
      r = codec.ContinueInflate(kStep, done);
      steps++;
      if (r.IsOK()) { EXPECT_LE(codec.GetInflatedSoFar() - before, kStep); }
    }
    EXPECT_EQ(r, c.result);
    if (r.IsOK()) {
      EXPECT_EQ(steps, (raw.size() + kStep - 1) / kStep);
      EXPECT_EQ(Bytes(codec.TakeInflated()), c.input);
      EXPECT_EQ(Bytes(InflateVec(codec, after)), next);
    } else {
      EXPECT_LT(before, c.refusedAfter) << "refused in the step that passed the stated length";
      EXPECT_LE(c.refusedAfter, before + kStep);
      EXPECT_FALSE(codec.IsInflating());
      EXPECT_EQ(codec.TakeInflated()(), nullptr);
    }
  }
}

// A copy of an inflate stream reads what the stream would read next: a caller can keep one to
// go back to when a block turns out bad.
TEST(ZLibCodecTest, ACopiedInflateStreamContinuesTheSame) {
  ZLibCodec sender(6), receiver(6), saved(6);
  const std::vector<uint8_t> first = SampleBytes(700, 5), second = SampleBytes(700, 6);
  const std::vector<uint8_t> b1 = Bytes(sender.Deflate(first.data(), 700, false));
  const std::vector<uint8_t> b2 = Bytes(sender.Deflate(second.data(), 700, false));
  ASSERT_EQ(Bytes(InflateVec(receiver, b1)), first);
  ASSERT_TRUE(saved.CopyInflateStateFrom(receiver).IsOK());
  std::vector<uint8_t> junk = b2;
  for (size_t i = 8; i < junk.size(); i++) junk[i] ^= 0x5A;
  EXPECT_EQ(InflateVec(receiver, junk)(), nullptr);  // this stream is spoiled now
  EXPECT_EQ(Bytes(InflateVec(saved, b2)), second);   // the copy is not
}

TEST(ZLibCodecTest, LevelIsClampedAndEmptyInputWorks) {
  EXPECT_EQ(ZLibCodec(-3).GetCompressionLevel(), 0);
  EXPECT_EQ(ZLibCodec(12).GetCompressionLevel(), 9);
  EXPECT_EQ(ZLibCodec(4).GetCompressionLevel(), 4);

  ZLibCodec a(0), b(9);
  EXPECT_EQ(a.Deflate(nullptr, 0, false)(), nullptr);
  const uint8_t none = 0;
  const std::vector<uint8_t> empty = Bytes(a.Deflate(&none, 0, false));
  ASSERT_EQ(empty.size() > 8, true);
  ByteBufferRef back = InflateVec(b, empty);
  ASSERT_NE(back(), nullptr);
  EXPECT_EQ(back()->GetNumBytes(), 0u);
  const std::vector<uint8_t> raw = SampleBytes(1000, 11);  // level 0 stores, still a valid stream
  EXPECT_EQ(Bytes(InflateVec(b, Bytes(a.Deflate(raw.data(), 1000, false)))), raw);
}

TEST(ZLibCodecTest, ThreadCodecsArePerThreadAndPerLevel) {
  EXPECT_EQ(GetThreadLocalZLibCodec(-1), nullptr);
  EXPECT_EQ(GetThreadLocalZLibCodec(10), nullptr);
  ZLibCodec* mine = GetThreadLocalZLibCodec(6);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetThreadLocalZLibCodec(6), mine);
  EXPECT_EQ(mine->GetCompressionLevel(), 6);
  ZLibCodec* otherLevel = GetThreadLocalZLibCodec(2);
  ASSERT_NE(otherLevel, nullptr);
  EXPECT_NE(otherLevel, mine);
  ZLibCodec* theirs = nullptr;
  std::thread([&] { theirs = GetThreadLocalZLibCodec(6); }).join();
  EXPECT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);  // and it stays alive after its thread ended: freed at unload
  EXPECT_EQ(theirs->GetCompressionLevel(), 6);
}
