/*
 * Checks helpers for parsing numbers, searching and printing bytes, and batching messages, one
 * test for each helper. Each test lists its inputs and expected results in a table and runs one
 * loop over it, so a new case is normally a new row. The dump helper writes to a FILE, so its
 * output goes through a temporary file and comes back as a string. The message test compares
 * object addresses rather than contents, so it also shows which object ends up where.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "util/MiscUtilityFunctions.h"

using namespace zorbel;

// Each leading minus sign flips the sign, so "--7" gives 7 and "---5" gives -5, and reading stops
// at the first character that is not a digit. Text without a digit in that place gives 0 rather
// than an error, so a caller cannot tell "abc" from "0".
TEST(ParseInt64, Cases) {
  struct Case {
    const char* text;
    int64 value;
  };
  static const Case kCases[] = {
      {"123abc", 123},
      {"-42", -42},
      {"--7", 7},
      {"---5", -5},
      {" 5", 0},  // no white space is skipped
      {"+5", 0},  // nor a plus sign
      {"", 0},
      {"-", 0},
      {"abc", 0},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"18446744073709551615", -1},   // 2^64 - 1 read as unsigned, then taken as two's complement
      {"18446744073709551616", 0},    // the digit run wraps modulo 2^64
      {"18446744073709551617x", 1},
  };
  for (const Case& c : kCases) EXPECT_EQ(ParseInt64(c.text), c.value) << '"' << c.text << '"';
}

TEST(FindBytes, Cases) {
  const uint8 hay[] = {1, 2, 3, 1, 2, 4};
  struct Case {
    const uint8* haystack;
    uint32 haystackSize;
    std::vector<uint8> needle;
    int found;  // offset in hay, -1 for none
  };
  // The needle {1, 2, 4} matches two bytes at offset 0 and fails on the third, so the search has
  // to go on and reach 3. In the last row the needle does stand in hay, but it runs past the 2
  // bytes that may be searched, so nothing is found.
  const Case kCases[] = {
      {hay, 6, {}, 0},
      {hay, 0, {}, 0},  // an empty needle is found even in an empty haystack
      {hay, 6, {1, 2, 4}, 3},
      {hay, 6, {1, 2}, 0},
      {hay, 6, {4}, 5},
      {hay, 6, {2, 5}, -1},
      {hay, 6, {1, 2, 3, 1, 2, 4}, 0},
      {hay, 6, {1, 2, 3, 1, 2, 5}, -1},
      {hay, 2, {1, 2, 3}, -1},
  };
  for (const Case& c : kCases) {
    const uint8* r = FindBytes(c.haystack, c.haystackSize, c.needle.data(), uint32(c.needle.size()));
    // A negative offset stands for a null result and must not be added to hay, hence the two
    // branches.
    if (c.found < 0)
      EXPECT_EQ(r, nullptr);
    else
      EXPECT_EQ(r, hay + c.found) << "needle size " << c.needle.size();
  }
}

namespace {
std::string DumpToString(const void* bytes, uint32 numBytes, const char* description,
                         uint32 numColumns) {
  FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  DumpHexBytes(bytes, numBytes, description, numColumns, f);
  // After the dump the file position equals the number of bytes written, which gives the string
  // its size; the rewind then lets the same stream be read from the start.
  std::string out(size_t(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(&out[0], 1, out.size(), f), out.size());
  std::fclose(f);
  return out;
}
}  // namespace

TEST(DumpHexBytes, Cases) {
  uint8 twenty[20];
  for (int i = 0; i < 20; i++) twenty[i] = uint8('A' + i);
  // 0x00 and 0x7F are not printable and come out as dots in the character column, at offsets 1 and
  // 18.
  twenty[1] = 0x00;
  twenty[18] = 0x7F;
  const uint8 three[] = {0x01, 0xAB, 0xFF};
  // A description this long is expected to be left out of the header, which then has 16 characters
  // before the dashes that fill it to 4 * 4 + 8 = 24.
  const std::string longDescription(250, 'd');

  struct Case {
    const void* bytes;
    uint32 numBytes;
    const char* description;
    // Zero selects the one-line form; the other rows use it as the number of bytes per line.
    uint32 numColumns;
    std::string expected;
  };
  const Case kCases[] = {
      {three, 3, nullptr, 0, "[01 ab ff]\n"},
      {three, 3, "abc", 0, "abc: [01 ab ff]\n"},
      {nullptr, 3, "abc", 0, "abc: [NULL buffer]\n"},
      {three, 0, nullptr, 0, "[]\n"},
      // Header padded with '-' to 16 * 4 + 8 = 72 characters; the second row pads its characters.
      {twenty, 20, "xy", 16,
       "--- xy (20 bytes): " + std::string(72 - 19, '-') + "\n" +
           "0000: A.CDEFGHIJKLMNOP [41 00 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50]\n"
           "0016: QR.T             [51 52 7f 54]\n"},
      {nullptr, 5, "xy", 2, "--- xy (5 bytes): \nNULL buffer\n"},  // header already wider than 16
      {three, 3, longDescription.c_str(), 4, "---  (3 bytes): " + std::string(24 - 16, '-') +
                                                 "\n0000: ...  [01 ab ff]\n"},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(DumpToString(c.bytes, c.numBytes, c.description, c.numColumns), c.expected);
}

TEST(AddToBatchMessage, Cases) {
  const uint32 kBatch = FourCC("!Pc=");
  const char kField[] = "!SnKy";
  MessageRef a = GetMessageFromPool(1), b = GetMessageFromPool(2), c = GetMessageFromPool(3);
  ASSERT_TRUE(a() && b() && c());

  // Starting from: nothing, a single Message, or a batch already holding a and b.
  enum Start { kNull, kSingle, kExistingBatch };
  struct Case {
    Start start;
    bool prepend;
    std::vector<const Message*> expected;  // the batch's "!SnKy" items; {x} alone: the batch is x
    bool expectBatch;
  };
  const Case kCases[] = {
      {kNull, false, {c()}, false},
      {kSingle, false, {a(), c()}, true},
      {kSingle, true, {c(), a()}, true},
      {kExistingBatch, false, {a(), b(), c()}, true},
      {kExistingBatch, true, {c(), a(), b()}, true},
  };
  for (const Case& k : kCases) {
    MessageRef batch;
    if (k.start == kSingle) batch = a;
    if (k.start == kExistingBatch) {
      batch = GetMessageFromPool(kBatch);
      ASSERT_TRUE(batch()->AddMessage(kField, a).IsOK());
      ASSERT_TRUE(batch()->AddMessage(kField, b).IsOK());
    }
    // Kept to tell a batch that was extended from one that was replaced.
    const Message* before = batch();
    ASSERT_TRUE(AddToBatchMessage(batch, c, k.prepend).IsOK());
    // With nothing to join, the added message becomes the batch itself, without a wrapper, so
    // there is no item field to look into.
    if (!k.expectBatch) {
      EXPECT_EQ(batch(), k.expected[0]);
      continue;
    }
    EXPECT_EQ(batch()->What(), kBatch);
    if (k.start == kExistingBatch) {
      EXPECT_EQ(batch(), before);  // added in place
    }
    for (uint32 i = 0; i < k.expected.size(); i++) {
      MessageRef item;
      ASSERT_TRUE(batch()->FindMessage(kField, i, item).IsOK());
      EXPECT_EQ(item(), k.expected[i]) << "item " << i;
    }
    // A lookup one past the expected items must fail, which rules out extra items that the loop
    // above would not notice.
    MessageRef beyond;
    EXPECT_TRUE(batch()->FindMessage(kField, uint32(k.expected.size()), beyond).IsError());
  }
}

TEST(BytesToHexString, Cases) {
  const uint8 bytes[] = {0x01, 0xAB, 0xFF, 0x00};
  struct Case {
    uint32 numBytes;
    const char* expected;
  };
  const Case kCases[] = {{3, "01 ab ff"}, {1, "01"}, {4, "01 ab ff 00"}, {0, ""}};
  for (const Case& c : kCases) {
    ByteBufferRef buf = GetByteBufferFromPool(c.numBytes, bytes);
    // Demanded for zero bytes as well, since the buffer is dereferenced next.
    ASSERT_NE(buf(), nullptr);
    EXPECT_EQ(BytesToHexString(*buf()), c.expected);
  }
}
