// ByteBuffer sizes and copying, the Flattenable defaults, and the byte-buffer pool.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/CountingAllocator.h"
#include "util/ByteBuffer.h"
#include "util/IMemoryAllocationStrategy.h"

namespace zorbel {

// Statuses print as their texts in failure reports.
static void PrintTo(const status_t& status, std::ostream* os) { *os << status.GetText(); }

namespace {

template <class T>
uint32 InUse(const ObjectPool<T>& pool) {
  return pool.GetNumSlabs() * ObjectPool<T>::kNodesPerSlab - pool.GetNumSpareObjects();
}

std::vector<uint8> Pattern(uint32 n) {
  std::vector<uint8> v(n);
  for (uint32 i = 0; i < n; i++) v[i] = uint8(i * 7 + 1);
  return v;
}

TEST(ByteBufferTest, NewEmptyBufferHoldsNothing) {
  ByteBuffer b;
  EXPECT_EQ(b.GetBuffer(), nullptr);
  EXPECT_EQ(b.GetNumBytes(), 0u);
  EXPECT_EQ(b.GetNumAllocatedBytes(), 0u);
  EXPECT_EQ(b.TypeCode(), FourCC("RAWT"));
}

// Each case starts from a buffer of `start` bytes, applies one operation and checks both sizes.
TEST(ByteBufferTest, SizesAfterSetBufferResizeAndShrink) {
  enum Op { kSet, kResizeKeep, kResizeDrop, kShrink, kClearKeep, kClearRelease };
  struct Case {
    uint32 start;
    Op op;
    uint32 n;
    uint32 valid, allocated;
    bool sameBlock;
  } cases[] = {
      {1000, kSet, 100, 100, 100, false},    // less than half wanted: exact new block
      {1000, kSet, 600, 600, 1000, true},    // half or more: the block stays
      {1000, kSet, 500, 500, 1000, true},    // exactly half stays
      {1000, kSet, 1001, 1001, 1001, false}, // too small: exact new block
      {1000, kSet, 0, 0, 0, false},          // nothing wanted frees the block
      {1, kSet, 0, 0, 0, false},             // none is less than half of one byte: freed too
      {3, kSet, 1, 1, 1, false},             // one is less than half of three: exact new block
      {100, kResizeKeep, 50, 50, 100, true},
      {100, kResizeKeep, 300, 300, 300, false},
      {100, kResizeDrop, 300, 300, 300, false},
      {1000, kShrink, 0, 1000, 1000, true},  // nothing to shrink
      {1000, kClearKeep, 0, 0, 1000, true},
      {1000, kClearRelease, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " op " << c.op << " n " << c.n);
    ByteBuffer b(c.start);
    const uint8* before = b.GetBuffer();
    status_t ret;
    switch (c.op) {
      case kSet: ret = b.SetBuffer(c.n, nullptr); break;
      case kResizeKeep: ret = b.Resize(c.n, true); break;
      case kResizeDrop: ret = b.Resize(c.n, false); break;
      case kShrink: ret = b.ShrinkToFit(); break;
      case kClearKeep: b.Clear(false); break;
      case kClearRelease: b.Clear(true); break;
    }
    EXPECT_EQ(ret, kOK);
    EXPECT_EQ(b.GetNumBytes(), c.valid);
    EXPECT_EQ(b.GetNumAllocatedBytes(), c.allocated);
    if (c.sameBlock) {
      EXPECT_EQ(b.GetBuffer(), before);
    }
    if (c.allocated == 0) {
      EXPECT_EQ(b.GetBuffer(), nullptr);
    }
  }
}

TEST(ByteBufferTest, ResizeKeepsContentAndShrinkToFitGivesBackTheRest) {
  const std::vector<uint8> p = Pattern(64);
  ByteBuffer b(64, p.data());
  ASSERT_EQ(b.Resize(4096, true), kOK);
  EXPECT_EQ(memcmp(b.GetBuffer(), p.data(), 64), 0);
  ASSERT_EQ(b.Resize(10, true), kOK);
  EXPECT_EQ(b.GetNumAllocatedBytes(), 4096u);
  ASSERT_EQ(b.ShrinkToFit(), kOK);
  EXPECT_EQ(b.GetNumAllocatedBytes(), 10u);
  EXPECT_EQ(memcmp(b.GetBuffer(), p.data(), 10), 0);
}

TEST(ByteBufferTest, SetBufferFromItsOwnValidBytes) {
  const std::vector<uint8> p = Pattern(100);
  ByteBuffer b(100, p.data());
  // The 90 bytes from offset 10 move to the front.
  ASSERT_EQ(b.SetBuffer(90, b.GetBuffer() + 10), kOK);
  EXPECT_EQ(b.GetNumBytes(), 90u);
  EXPECT_EQ(b.GetNumAllocatedBytes(), 100u);
  EXPECT_EQ(memcmp(b.GetBuffer(), p.data() + 10, 90), 0);

  // One byte more than lies behind the pointer is refused and changes nothing.
  EXPECT_EQ(b.SetBuffer(81, b.GetBuffer() + 10), kBadArgument);
  EXPECT_EQ(b.GetNumBytes(), 90u);
  EXPECT_EQ(memcmp(b.GetBuffer(), p.data() + 10, 90), 0);
}

// A source inside the block but past the valid bytes must be read before the block is freed.
TEST(ByteBufferTest, SetBufferFromOwnBlockBeyondTheValidBytes) {
  const std::vector<uint8> p = Pattern(1000);
  ByteBuffer b(1000, p.data());
  ASSERT_EQ(b.Resize(10, true), kOK);  // the block stays 1000 bytes, its content too
  ASSERT_EQ(b.SetBuffer(100, b.GetBuffer() + 500), kOK);
  EXPECT_EQ(b.GetNumBytes(), 100u);
  EXPECT_EQ(b.GetNumAllocatedBytes(), 100u);
  EXPECT_EQ(memcmp(b.GetBuffer(), p.data() + 500, 100), 0);

  ByteBuffer c(1000, p.data());
  ASSERT_EQ(c.Resize(10, true), kOK);
  ASSERT_EQ(c.SetBuffer(600, c.GetBuffer() + 400), kOK);  // half or more: moved within the block
  EXPECT_EQ(c.GetNumAllocatedBytes(), 1000u);
  EXPECT_EQ(memcmp(c.GetBuffer(), p.data() + 400, 600), 0);
  EXPECT_EQ(c.SetBuffer(601, c.GetBuffer() + 400), kBadArgument);  // would read past the block
}

TEST(ByteBufferTest, CopiesAndFlattenableAnswers) {
  const std::vector<uint8> p = Pattern(33);
  ByteBuffer a(33, p.data());
  ByteBuffer b;
  ASSERT_EQ(b.CopyFrom(a), kOK);
  EXPECT_EQ(b.GetNumBytes(), 33u);
  EXPECT_EQ(memcmp(b.GetBuffer(), p.data(), 33), 0);
  EXPECT_EQ(b.CopyFrom(b), kOK);
  EXPECT_EQ(memcmp(b.GetBuffer(), p.data(), 33), 0);

  ByteBuffer c;
  c = a;
  EXPECT_EQ(memcmp(c.GetBuffer(), p.data(), 33), 0);
  EXPECT_EQ(c.FlattenedSize(), 33u);
  EXPECT_TRUE(c.AllowsTypeCode(FourCC("abcd")));
  EXPECT_FALSE(c.IsFixedSize());
}

// A flattenable object of a given size that records what it is given to unflatten.
class Blob : public Flattenable {
 public:
  explicit Blob(uint32 size) : mSize(size) {}
  bool IsFixedSize() const override { return true; }
  uint32 TypeCode() const override { return FourCC("blob"); }
  uint32 FlattenedSize() const override { return mSize; }
  void Flatten(uint8* buffer) const override { memset(buffer, 0x5A, mSize); }
  status_t Unflatten(const uint8* buffer, uint32 numBytes) override {
    mReceived.assign(buffer, buffer + numBytes);
    return kOK;
  }
  uint32 mSize;
  std::vector<uint8> mReceived;
};

TEST(ByteBufferTest, DefaultCopyFromUsesScratchUpTo256Bytes) {
  struct Case {
    uint32 size;
    uint64 allocations;
  } cases[] = {{256, 0}, {257, 1}};
  for (const Case& c : cases) {
    Blob source(c.size), target(0);
    target.mReceived.reserve(300);  // so that only the scratch block can allocate
    testsupport::AllocationCounter counter;
    ASSERT_EQ(target.Flattenable::CopyFrom(source), kOK);
    EXPECT_EQ(counter.Allocations(), c.allocations) << c.size;
    EXPECT_EQ(target.mReceived, std::vector<uint8>(c.size, 0x5A));
  }
  Blob b(1);
  EXPECT_TRUE(b.AllowsTypeCode(FourCC("RAWT")));
  EXPECT_TRUE(b.AllowsTypeCode(FourCC("blob")));
  EXPECT_FALSE(b.AllowsTypeCode(FourCC("MSGG")));
  EXPECT_EQ(b.UnflattenFromByteBuffer(ByteBufferRef()), kBadArgument);
}

TEST(ByteBufferTest, FlattenToByteBufferAndBack) {
  Blob source(20);
  ByteBufferRef buf = FlattenToByteBuffer(source);
  ASSERT_NE(buf(), nullptr);
  EXPECT_EQ(buf()->GetNumBytes(), 20u);
  Blob target(0);
  ASSERT_EQ(target.UnflattenFromByteBuffer(buf), kOK);
  EXPECT_EQ(target.mReceived, std::vector<uint8>(20, 0x5A));
}

TEST(ByteBufferTest, PooledBuffersGoBackEmpty) {
  ObjectPool<ByteBuffer>& pool = GetDefaultByteBufferPool();
  const uint32 inUse = InUse(pool);
  const std::vector<uint8> p = Pattern(500);
  const ByteBuffer* first;
  {
    ByteBufferRef buf = GetByteBufferFromPool(500, p.data());
    ASSERT_NE(buf(), nullptr);
    first = buf();
    EXPECT_EQ(InUse(pool), inUse + 1);
    EXPECT_EQ(memcmp(buf()->GetBuffer(), p.data(), 500), 0);
  }
  EXPECT_EQ(InUse(pool), inUse);
  ByteBufferRef again = GetByteBufferFromPool();
  ASSERT_EQ(again(), first);  // the last one given back is the first reused
  EXPECT_EQ(again()->GetNumBytes(), 0u);
  EXPECT_EQ(again()->GetNumAllocatedBytes(), 0u);  // its block was freed on return

  EXPECT_EQ(GetEmptyByteBufferRef()()->GetNumBytes(), 0u);
  EXPECT_FALSE(GetEmptyByteBufferRef().IsRefCounting());
}

// Small blocks are kept for the next buffer: buffers of up to 256 bytes taken and given back again
// allocate nothing once warm, and moving a buffer's bytes between the size classes and heap
// blocks keeps every byte both sizes hold.
TEST(ByteBufferTest, SmallBlocksAreKeptAndBytesSurviveTheChangeOfBlock) {
  const std::vector<uint8> p = Pattern(4000);
  for (uint32 size : {10u, 20u, 40u, 100u, 200u}) {  // one of each size class
    ByteBufferRef warm = GetByteBufferFromPool(size, p.data());
  }
  testsupport::AllocationCounter counter;
  for (int i = 0; i < 20; i++) {
    ByteBufferRef buf = GetByteBufferFromPool(uint32(1 + i * 10), p.data());
    ASSERT_NE(buf(), nullptr);
    EXPECT_EQ(memcmp(buf()->GetBuffer(), p.data(), buf()->GetNumBytes()), 0);
  }
  EXPECT_EQ(counter.Allocations(), 0u);

  struct Step {
    const char* label;
    uint32 resizeTo;  // with the old bytes kept
    bool shrink;      // ShrinkToFit afterwards
  };
  const Step steps[] = {
      {"small, growing within its block", 48, false},
      {"to the largest of the 64-byte class", 64, false},
      {"to one byte past it: the next class", 65, false},
      {"to the largest small size", 256, false},
      {"to one byte past it: a heap block", 257, false},
      {"heap block, shrunk to a small size", 30, true},
      {"small to a large heap block", 3000, false},
      {"and back", 12, true},
  };
  ByteBuffer b(40, p.data());
  uint32 intact = 40;  // leading bytes that still hold the pattern
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    ASSERT_EQ(b.Resize(s.resizeTo, true), kOK);
    if (s.shrink) {
      ASSERT_EQ(b.ShrinkToFit(), kOK);
    }
    intact = std::min(intact, s.resizeTo);
    EXPECT_EQ(memcmp(b.GetBuffer(), p.data(), intact), 0);
    // Fill the rest with the pattern, as a writer would, so that more bytes are checked next.
    memcpy(b.GetBuffer(), p.data(), s.resizeTo);
    intact = s.resizeTo;
  }
}

// Keeps every live block with the size it was given for, and can refuse the next request.
class RecordingStrategy : public IMemoryAllocationStrategy {
 public:
  void* Allocate(size_t size) override {
    mCalls.push_back("allocate " + std::to_string(size));
    if (Refuse()) return nullptr;
    void* block = malloc(size);
    mLive[block] = size;
    return block;
  }
  void* Reallocate(void* block, size_t newSize, size_t oldSize, bool retainData) override {
    mCalls.push_back("reallocate " + std::to_string(oldSize) + " to " + std::to_string(newSize) +
                     (retainData ? " keeping" : ""));
    if (Refuse()) return nullptr;
    EXPECT_EQ(mLive.count(block), 1u);
    EXPECT_EQ(mLive[block], oldSize);
    mLive.erase(block);
    void* moved = realloc(block, newSize);
    mLive[moved] = newSize;
    return moved;
  }
  void Release(void* block, size_t size) override {
    mCalls.push_back("release " + std::to_string(size));
    EXPECT_EQ(mLive.count(block), 1u);
    EXPECT_EQ(mLive[block], size);
    mLive.erase(block);
    free(block);
  }

  bool mRefuseNext = false;
  std::vector<std::string> mCalls;
  std::map<void*, size_t> mLive;

 private:
  bool Refuse() {
    const bool refuse = mRefuseNext;
    mRefuseNext = false;
    return refuse;
  }
};

TEST(ByteBufferTest, AnAllocationStrategySeesEveryBlockAndMayRefuse) {
  RecordingStrategy strategy;
  const std::vector<uint8> p = Pattern(300);
  {
    ByteBuffer b(100, p.data(), &strategy);
    EXPECT_EQ(b.GetMemoryAllocationStrategy(), &strategy);
    ASSERT_EQ(b.Resize(300, true), kOK);
    EXPECT_EQ(memcmp(b.GetBuffer(), p.data(), 100), 0);
    ASSERT_EQ(b.SetBuffer(50, p.data()), kOK);  // less than half of the block: a new one
    ASSERT_EQ(b.Resize(40, true), kOK);
    ASSERT_EQ(b.ShrinkToFit(), kOK);

    // A refused block leaves the buffer as it was.
    strategy.mRefuseNext = true;
    EXPECT_EQ(b.Resize(1000, true), kOutOfMemory);
    EXPECT_EQ(b.GetNumBytes(), 40u);
    EXPECT_EQ(b.GetNumAllocatedBytes(), 40u);
    EXPECT_EQ(memcmp(b.GetBuffer(), p.data(), 40), 0);
    strategy.mRefuseNext = true;
    EXPECT_EQ(b.SetBuffer(200, p.data()), kOutOfMemory);
    EXPECT_EQ(b.GetNumBytes(), 0u);
  }
  EXPECT_EQ(strategy.mCalls, (std::vector<std::string>{
                                 "allocate 100", "reallocate 100 to 300 keeping", "release 300",
                                 "allocate 50", "reallocate 50 to 40 keeping", "reallocate 40 to 1000 keeping",
                                 "allocate 200", "release 40"}));
  EXPECT_TRUE(strategy.mLive.empty());  // every block went back through the strategy
}

}  // namespace
}  // namespace zorbel
