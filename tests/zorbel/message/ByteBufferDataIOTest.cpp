// Reading the rest of a seekable stream into a byte buffer.
#if __has_include("dataio/SeekableDataIO.h")
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dataio/SeekableDataIO.h"
#include "util/ByteBuffer.h"

namespace zorbel {
namespace {

// A stream over a string that hands out at most `chunk` bytes per read.
class MemoryStream : public SeekableDataIO {
 public:
  MemoryStream(std::string bytes, uint32 chunk) : mBytes(std::move(bytes)), mChunk(chunk) {}
  int32 Read(void* buffer, uint32 size) override {
    // A read can be short for two reasons, the chunk limit or the end of the string, so a caller
    // has to advance by the returned count and not by the size it asked for.
    const uint32 n = std::min<uint32>({size, mChunk, uint32(mBytes.size() - mPos)});
    // The end of the data is reported as -1, not 0, so a reader must not take it for a failure
    // that spoils the bytes already read.
    if (n == 0) return -1;
    memcpy(buffer, mBytes.data() + mPos, n);
    mPos += n;
    return int32(n);
  }
  int32 Write(const void*, uint32) override { return -1; }
  void FlushOutput() override {}
  void Shutdown() override {}
  const ConstSocketRef& GetReadSelectSocket() const override { return mNoSocket; }
  const ConstSocketRef& GetWriteSelectSocket() const override { return mNoSocket; }
  status_t Seek(int64 offset, int32 whence) override {
    // Offsets count from the start for 0, from the current position for 1 and from the end for any
    // other value.
    const int64 base = (whence == 0) ? 0 : (whence == 1) ? int64(mPos) : int64(mBytes.size());
    mPos = uint32(base + offset);
    return kOK;
  }
  int64 GetPosition() const override { return mPos; }

 private:
  std::string mBytes;
  uint32 mChunk;
  uint32 mPos = 0;
  ConstSocketRef mNoSocket;
};

TEST(ByteBufferDataIOTest, ReadsFromThePositionToTheEnd) {
  // The second case needs several reads: from position 4 with chunks of 3 come "456" and then
  // "789". The third starts at the end, where an empty buffer is expected, not a null reference.
  struct Case {
    uint32 position, chunk;
    const char* expected;
  } cases[] = {{0, 100, "0123456789"}, {4, 3, "456789"}, {10, 100, ""}};
  for (const Case& c : cases) {
    MemoryStream stream("0123456789", c.chunk);
    ASSERT_EQ(stream.Seek(c.position, 0), kOK);
    ByteBufferRef buf = ReadByteBufferFromDataIO(stream);
    ASSERT_NE(buf(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf()->GetBuffer()), buf()->GetNumBytes()), c.expected);
  }
}

}  // namespace
}  // namespace zorbel
#endif
