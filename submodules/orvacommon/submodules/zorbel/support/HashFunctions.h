// The two published hash functions of the zorbel library.
//
// MurmurHash2 hashes every String and table key; MurmurHash64A derives the discovery multicast
// groups from a system name, so its value is part of the wire protocol and must match the
// published algorithm bit for bit. Both read their blocks as little-endian words whatever the
// host or the alignment of the data, so a result never depends on where the bytes lie.
// Pure functions: any thread may call them.
#ifndef ZORBEL_SUPPORT_HASHFUNCTIONS_H
#define ZORBEL_SUPPORT_HASHFUNCTIONS_H

#include "support/ZorbelSupport.h"

namespace zorbel {

namespace hash_functions_detail {
uint32 MurmurHash2OfMoreThanEightBytes(const void* data, uint32 numBytes, uint32 seed);

inline uint32 MurmurHash2Block(uint32 h, const unsigned char* p) {
  constexpr uint32 m = 0x5BD1E995;
  uint32 k = uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
  k *= m;
  k ^= k >> 24;
  k *= m;
  return (h * m) ^ k;
}
}  // namespace hash_functions_detail

/** 32-bit MurmurHash2 of numBytes bytes at data (any alignment; data may be null when numBytes is 0).
 *  Keys of up to eight bytes (most field names) are hashed in line. */
inline uint32 MurmurHash2(const void* data, uint32 numBytes, uint32 seed) {
  using namespace hash_functions_detail;
  if (numBytes > 8) return MurmurHash2OfMoreThanEightBytes(data, numBytes, seed);
  constexpr uint32 m = 0x5BD1E995;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  uint32 h = seed ^ numBytes;
  uint32 tail = numBytes;
  if (tail >= 4) {
    h = MurmurHash2Block(h, p);
    p += 4;
    tail -= 4;
    if (tail == 4) {
      h = MurmurHash2Block(h, p);
      tail = 0;
    }
  }
  switch (tail) {
    case 3: h ^= uint32(p[2]) << 16; [[fallthrough]];
    case 2: h ^= uint32(p[1]) << 8; [[fallthrough]];
    case 1: h ^= uint32(p[0]); h *= m; break;
    default: break;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

/** 64-bit MurmurHash64A of numBytes bytes at data (any alignment; data may be null when numBytes is 0). */
uint64 MurmurHash64A(const void* data, uint32 numBytes, uint32 seed);

/** MurmurHash2 (seed 0) of the value's eight little-endian bytes: how records hash a 64-bit field. */
uint32 MurmurHash2OfInt64(int64 value);

/** MurmurHash2 (seed 0) of the float's four little-endian bytes; +0.0 and -0.0 compare equal, so
 *  both hash as the bytes of +0.0. */
uint32 MurmurHash2OfFloat(float value);

}  // namespace zorbel

#endif
