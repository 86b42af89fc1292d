// zorbel::ByteRange: a run of bytes that someone else owns, one part of a gathered write.
//
//   const ByteRange parts[2] = {{header, 8}, {body, bodySize}};
//   int32 sent = dataIO.WriteGather(parts, 2);
//
// A plain value; it owns nothing, so the bytes must outlive every use of the range.
#ifndef ZORBEL_UTIL_BYTERANGE_H
#define ZORBEL_UTIL_BYTERANGE_H

#include "support/ZorbelSupport.h"

namespace zorbel {

struct ByteRange {
  const uint8* bytes;
  uint32 numBytes;
};

}  // namespace zorbel

#endif
