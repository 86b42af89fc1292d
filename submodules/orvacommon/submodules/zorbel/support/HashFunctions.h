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

/** 32-bit MurmurHash2 of numBytes bytes at data (any alignment; data may be null when numBytes is 0). */
uint32 MurmurHash2(const void* data, uint32 numBytes, uint32 seed);

/** 64-bit MurmurHash64A of numBytes bytes at data (any alignment; data may be null when numBytes is 0). */
uint64 MurmurHash64A(const void* data, uint32 numBytes, uint32 seed);

/** MurmurHash2 (seed 0) of the value's eight little-endian bytes: how records hash a 64-bit field. */
uint32 MurmurHash2OfInt64(int64 value);

/** MurmurHash2 (seed 0) of the float's four little-endian bytes; +0.0 and -0.0 compare equal, so
 *  both hash as the bytes of +0.0. */
uint32 MurmurHash2OfFloat(float value);

}  // namespace zorbel

#endif
