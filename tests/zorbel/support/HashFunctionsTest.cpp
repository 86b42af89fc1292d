#include <gtest/gtest.h>

#include <cstring>

#include "support/HashFunctions.h"

using namespace zorbel;

namespace {

// Straightforward transcriptions of the published algorithms: native-word loads through memcpy
// (this host is little-endian) and the tail bytes gathered in a loop instead of a switch.
uint32 ReferenceMurmur2(const unsigned char* data, uint32 len, uint32 seed) {
  const uint32 m = 0x5bd1e995;
  uint32 h = seed ^ len;
  uint32 i = 0;
  for (; i + 4 <= len; i += 4) {
    uint32 k;
    memcpy(&k, data + i, 4);
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
  }
  if (i < len) {
    for (uint32 j = len; j-- > i;) h ^= uint32(data[j]) << (8 * (j - i));
    h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

uint64 ReferenceMurmur64A(const unsigned char* data, uint32 len, uint32 seed) {
  const uint64 m = 0xc6a4a7935bd1e995ull;
  uint64 h = uint64(seed) ^ (uint64(len) * m);
  uint32 i = 0;
  for (; i + 8 <= len; i += 8) {
    uint64 k;
    memcpy(&k, data + i, 8);
    k *= m;
    k ^= k >> 47;
    k *= m;
    h ^= k;
    h *= m;
  }
  if (i < len) {
    for (uint32 j = len; j-- > i;) h ^= uint64(data[j]) << (8 * (j - i));
    h *= m;
  }
  h ^= h >> 47;
  h *= m;
  h ^= h >> 47;
  return h;
}

}  // namespace

TEST(HashFunctions, FixedValues) {
  static const char kFox[] = "The quick brown fox jumps over the lazy dog";
  struct Case {
    const char* text;
    uint32 seed;
    uint32 murmur2;
    uint64 murmur64a;
  };
  static const Case kCases[] = {
      {"", 0, 0x0, 0x0},
      {"", 1, 0x5bd15e36, 0xc6a4a7935bd064dcull},
      {"a", 0, 0x92685f5e, 0x071717d2d36b6b11ull},
      {"abc", 0, 0x13577c9b, 0x9cc9c33498a95efbull},
      {"abcd", 0, 0x26873021, 0xec1044c45cc5097aull},
      {"Hello, world!", 0, 0x403c1e05, 0xa0fe1b7e284d2b19ull},
      {kFox, 0, 0x212729d0, 0x5589ca33042a861bull},
      {kFox, 0x9747b28c, 0x1d84d036, 0x029a7747a564bd84ull},
  };
  for (const Case& c : kCases) {
    const uint32 len = uint32(strlen(c.text));
    EXPECT_EQ(MurmurHash2(c.text, len, c.seed), c.murmur2) << '"' << c.text << "\" seed " << c.seed;
    EXPECT_EQ(MurmurHash64A(c.text, len, c.seed), c.murmur64a) << '"' << c.text << "\" seed " << c.seed;
  }
  EXPECT_EQ(MurmurHash2(nullptr, 0, 0), 0u);
}

// Every length from 0 to 40 (all tail sizes of both block widths), every start offset 0..7, and
// bytes with the high bit set (a signed tail load would differ).
TEST(HashFunctions, MatchReferenceAtEveryLengthAndAlignment) {
  alignas(8) unsigned char source[48];
  for (size_t i = 0; i < sizeof(source); i++) source[i] = static_cast<unsigned char>(i * 37 + 0x85);
  alignas(8) unsigned char shifted[64];
  const uint32 seeds[] = {0, 0xDEADBEEF};
  for (uint32 seed : seeds) {
    for (uint32 len = 0; len <= 40; len++) {
      const uint32 want2 = ReferenceMurmur2(source, len, seed);
      const uint64 want64 = ReferenceMurmur64A(source, len, seed);
      for (uint32 offset = 0; offset < 8; offset++) {
        unsigned char* p = shifted + offset;  // the same bytes at every alignment
        memcpy(p, source, len);
        EXPECT_EQ(MurmurHash2(p, len, seed), want2) << "len " << len << " offset " << offset;
        EXPECT_EQ(MurmurHash64A(p, len, seed), want64) << "len " << len << " offset " << offset;
      }
    }
  }
}
