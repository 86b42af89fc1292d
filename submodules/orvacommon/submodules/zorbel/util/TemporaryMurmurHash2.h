// TEMPORARY: a private MurmurHash2 for the hash table until support/HashFunctions.h is in the
// library. Delete this file and include support/HashFunctions.h from util/HashFunctor.h then.
#ifndef ZORBEL_UTIL_TEMPORARYMURMURHASH2_H
#define ZORBEL_UTIL_TEMPORARYMURMURHASH2_H

#include <cstring>

#include "support/ZorbelSupport.h"

namespace zorbel {
namespace temporary_hash {

inline uint32 MurmurHash2(const void* data, uint32 numBytes, uint32 seed) {
  const uint32 m = 0x5BD1E995u;
  const int r = 24;
  uint32 h = seed ^ numBytes;
  const uint8* p = static_cast<const uint8*>(data);
  while (numBytes >= 4) {
    uint32 k = uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    p += 4;
    numBytes -= 4;
  }
  switch (numBytes) {
    case 3: h ^= uint32(p[2]) << 16; [[fallthrough]];
    case 2: h ^= uint32(p[1]) << 8; [[fallthrough]];
    case 1: h ^= uint32(p[0]); h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

}  // namespace temporary_hash
}  // namespace zorbel

#endif
