// A copy of a few bytes without a call: the Strings and byte buffers that readers fill from the
// byte form are mostly shorter than 33 bytes, and for those the library's memcpy costs more in its
// call and its size dispatch than in the copying. Any thread; no state.
#ifndef ZORBEL_SUPPORT_SMALLCOPY_H
#define ZORBEL_SUPPORT_SMALLCOPY_H

#include <cstring>

#include "support/ZorbelSupport.h"

namespace zorbel {

/** Copies numBytes from source to dest (which do not overlap), reading and writing only those. Up
 *  to 32 bytes as two overlapping runs of fixed size, more through memcpy. */
inline void CopySmall(void* dest, const void* source, uint32 numBytes) {
  uint8* d = static_cast<uint8*>(dest);
  const uint8* s = static_cast<const uint8*>(source);
  uint64 head[2], tail[2];
  if (numBytes > 32) {
    std::memcpy(d, s, numBytes);
  } else if (numBytes > 16) {
    std::memcpy(head, s, 16);
    std::memcpy(tail, s + numBytes - 16, 16);
    std::memcpy(d, head, 16);
    std::memcpy(d + numBytes - 16, tail, 16);
  } else if (numBytes >= 8) {
    std::memcpy(head, s, 8);
    std::memcpy(tail, s + numBytes - 8, 8);
    std::memcpy(d, head, 8);
    std::memcpy(d + numBytes - 8, tail, 8);
  } else {
    for (uint32 i = 0; i < numBytes; i++) d[i] = s[i];
  }
}

}  // namespace zorbel

#endif
