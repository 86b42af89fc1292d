/*
 * Computes the two Murmur hashes by mixing whole little-endian blocks, then the leftover bytes,
 * then a final scramble. The header's inline MurmurHash2 handles keys of up to eight bytes and
 * calls in here for longer ones, so the constants and mixing steps in both places must stay the
 * same.
 */
#include "support/HashFunctions.h"

#include "support/ByteOrder.h"

namespace zorbel {

namespace {

// Byte-wise little-endian loads: safe at any alignment, and the compiler turns them into one
// load on a little-endian host.
inline uint32 LoadLE32(const uint8* p) {
  // Each byte is widened before its shift, since a uint8 would be promoted to a signed int and a
  // shift by 24 could reach its sign bit.
  return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

inline uint64 LoadLE64(const uint8* p) {
  return uint64(LoadLE32(p)) | (uint64(LoadLE32(p + 4)) << 32);
}

}  // namespace

uint32 hash_functions_detail::MurmurHash2OfMoreThanEightBytes(const void* data, uint32 numBytes, uint32 seed) {
  const uint32 m = 0x5BD1E995;
  const int r = 24;

  uint32 h = seed ^ numBytes;
  const uint8* p = static_cast<const uint8*>(data);
  uint32 len = numBytes;

  while (len >= 4) {
    uint32 k = LoadLE32(p);
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    p += 4;
    len -= 4;
  }

  // p now stands just after the last whole word. An 11-byte key leaves three bytes, and the cases
  // fall through to fold in all three before the single multiply.
  switch (len) {
    case 3:
      h ^= uint32(p[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= uint32(p[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= uint32(p[0]);
      h *= m;
      break;
    default:
      break;
  }

  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

uint64 MurmurHash64A(const void* data, uint32 numBytes, uint32 seed) {
  const uint64 m = 0xC6A4A7935BD1E995ull;
  const int r = 47;

  uint64 h = uint64(seed) ^ (uint64(numBytes) * m);
  const uint8* p = static_cast<const uint8*>(data);
  const uint8* const end = p + (numBytes / 8) * 8;

  // Here h is multiplied after k is folded in, the reverse of the 32-bit loop; swapping the two
  // steps would change every hash of eight bytes or more.
  while (p != end) {
    uint64 k = LoadLE64(p);
    k *= m;
    k ^= k >> r;
    k *= m;
    h ^= k;
    h *= m;
    p += 8;
  }

  // A 13-byte key has one whole block, so case 5 is entered and bytes 8 to 12 are folded in.
  switch (numBytes & 7) {
    case 7:
      h ^= uint64(p[6]) << 48;
      [[fallthrough]];
    case 6:
      h ^= uint64(p[5]) << 40;
      [[fallthrough]];
    case 5:
      h ^= uint64(p[4]) << 32;
      [[fallthrough]];
    case 4:
      h ^= uint64(p[3]) << 24;
      [[fallthrough]];
    case 3:
      h ^= uint64(p[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= uint64(p[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= uint64(p[0]);
      h *= m;
      break;
    default:
      break;
  }

  h ^= h >> r;
  h *= m;
  h ^= h >> r;
  return h;
}

uint32 MurmurHash2OfInt64(int64 value) {
  uint8 bytes[8];
  WriteLittleEndian64(bytes, static_cast<uint64>(value));
  return MurmurHash2(bytes, sizeof(bytes), 0);
}

uint32 MurmurHash2OfFloat(float value) {
  uint8 bytes[4];
  WriteLittleEndian32(bytes, (value == 0.0f) ? 0u : FloatBits(value));
  return MurmurHash2(bytes, sizeof(bytes), 0);
}

}  // namespace zorbel
