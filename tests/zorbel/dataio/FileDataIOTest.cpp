/*
 * Checks FileDataIO, a byte stream over a C FILE pointer, against real files in a temporary
 * directory made for each test and removed after it. Most tests read a file whose bytes count up
 * from zero, so that the value of a byte tells where it was read. They cover reading to the end,
 * seeking, the length, use after shutdown and the change to another file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "dataio/FileDataIO.h"

using namespace zorbel;

namespace {

class FileDataIOTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place with the name it has
    // made.
    char pattern[] = "/tmp/zorbel_filedataio_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }

  // A file of `size` bytes 0, 1, 2, ... opened for reading and writing.
  FILE* MakeFile(size_t size) {
    const std::string path = mDir + "/data.bin";
    FILE* f = fopen(path.c_str(), "w+b");
    for (size_t i = 0; i < size; i++) fputc(int(i & 0xFF), f);
    // Back to the first byte; C also requires a repositioning or a flush between writing and
    // reading on the same stream.
    rewind(f);
    return f;
  }

  std::string mDir;
};

}  // namespace

TEST_F(FileDataIOTest, ReadAtEndOfFileIsFailureNotZero) {
  FileDataIO io(MakeFile(10));
  uint8 buf[16];
  // Asking for 16 bytes of 10 gives a short count; only the next read, with nothing left, fails.
  EXPECT_EQ(io.Read(buf, sizeof(buf)), 10);
  EXPECT_EQ(buf[9], 9);
  EXPECT_EQ(io.Read(buf, sizeof(buf)), -1);
}

TEST_F(FileDataIOTest, LengthKeepsPosition) {
  FileDataIO io(MakeFile(100));
  ASSERT_EQ(io.Seek(40, IO_SEEK_SET), kOK);
  EXPECT_EQ(io.GetLength(), 100);
  EXPECT_EQ(io.GetPosition(), 40);
  uint8 b;
  ASSERT_EQ(io.Read(&b, 1), 1);
  EXPECT_EQ(b, 40);
}

TEST_F(FileDataIOTest, SeekFromEachOrigin) {
  struct Case {
    int64 offset;
    int32 whence;
    int64 expectedPosition;
  };
  // The cases build on one another: the second starts at the 10 left by the first and ends at 15.
  // The third counts from the end, 100 - 3 = 97.
  const Case cases[] = {{10, IO_SEEK_SET, 10}, {5, IO_SEEK_CUR, 15}, {-3, IO_SEEK_END, 97}, {0, IO_SEEK_SET, 0}};
  FileDataIO io(MakeFile(100));
  for (const Case& c : cases) {
    EXPECT_EQ(io.Seek(c.offset, c.whence), kOK) << c.whence;
    EXPECT_EQ(io.GetPosition(), c.expectedPosition) << c.whence;
  }
  EXPECT_EQ(io.Seek(0, 3), kBadArgument);
  EXPECT_TRUE(io.Seek(-1, IO_SEEK_SET).IsError());  // the operating system's refusal
}

TEST_F(FileDataIOTest, ClosedStreamFailsEveryOperation) {
  FileDataIO io(MakeFile(10));
  io.Shutdown();
  uint8 buf[4] = {1, 2, 3, 4};
  EXPECT_EQ(io.Read(buf, 4), -1);
  EXPECT_EQ(io.Write(buf, 4), -1);
  EXPECT_EQ(io.GetPosition(), -1);
  EXPECT_EQ(io.GetLength(), -1);
  EXPECT_EQ(io.Seek(0, IO_SEEK_SET), kBadObject);
  io.FlushOutput();
  io.Shutdown();  // twice is harmless
  EXPECT_TRUE(io.GetReadSelectSocket().IsNull());
  EXPECT_TRUE(io.GetWriteSelectSocket().IsNull());
  EXPECT_EQ(io.GetOutputStallLimit(), kNever);
  EXPECT_EQ(io.QueryStatus(), kUnimplemented);
  EXPECT_FALSE(io.HasBufferedOutput());
}

TEST_F(FileDataIOTest, WriteThenReadBackAndSetFileClosesTheOld) {
  const std::string path = mDir + "/w.txt";
  FileDataIO io(fopen(path.c_str(), "wb"));
  EXPECT_EQ(io.Write("hello", 5), 5);
  io.FlushOutput();
  io.SetFile(fopen(path.c_str(), "rb"));  // the writer is closed first, so its bytes are on disk
  // Zeroed and larger than the five bytes read, so the text is terminated for the string
  // comparison.
  char buf[8] = {};
  EXPECT_EQ(io.Read(buf, sizeof(buf)), 5);
  EXPECT_STREQ(buf, "hello");
}
