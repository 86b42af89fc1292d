#include "dataio/DataIO.h"

namespace zorbel {

int32 DataIO::WriteGather(const ByteRange* ranges, uint32 numRanges) {
  uint32 total = 0;
  for (uint32 i = 0; i < numRanges; i++) {
    const int32 written = Write(ranges[i].bytes, ranges[i].numBytes);
    // An error after some bytes went out is reported by the next call, which meets it again.
    if (written < 0) return (total > 0) ? int32(total) : -1;
    total += uint32(written);
    if (uint32(written) < ranges[i].numBytes) break;
  }
  return int32(total);
}

}  // namespace zorbel
