#include "message/NestedMessageCount.h"

#include "message/MessageByteFormat.h"

namespace zorbel {

namespace {

using zorbel_message_imp::kMaxMessageNestingDepth;
using zorbel_message_imp::kMessageProtocolWord;
using zorbel_message_imp::ReadWord32At;

// Adds the Messages nested in one flattened Message to count: false once it passed limit. The walk
// goes no deeper than the reader itself reads (it refuses deeper input).
bool CountIn(const uint8* bytes, uint32 numBytes, uint32 depth, uint32 limit, uint32& count) {
  uint32 offset = 0, word = 0, numEntries = 0;
  if (!ReadWord32At(bytes, numBytes, offset, word) || (word != kMessageProtocolWord)) return true;
  if (!ReadWord32At(bytes, numBytes, offset, word) || !ReadWord32At(bytes, numBytes, offset, numEntries)) return true;
  // Each entry: name length, name, type code, data length, data. A count past the bytes ends with
  // them.
  for (uint32 i = 0; i < numEntries; i++) {
    uint32 nameLength = 0, typeCode = 0, dataLength = 0;
    if (!ReadWord32At(bytes, numBytes, offset, nameLength) || (nameLength > numBytes - offset)) return true;
    offset += nameLength;
    if (!ReadWord32At(bytes, numBytes, offset, typeCode) || !ReadWord32At(bytes, numBytes, offset, dataLength) ||
        (dataLength > numBytes - offset))
      return true;
    const uint8* data = bytes + offset;
    offset += dataLength;
    if (typeCode != kMessageTypeCode) continue;
    // Nested Messages follow each other, each behind its size word, with no count of them.
    for (uint32 at = 0; at < dataLength;) {
      uint32 itemSize = 0;
      if (!ReadWord32At(data, dataLength, at, itemSize) || (itemSize > dataLength - at)) break;
      if (++count > limit) return false;
      if ((depth < kMaxMessageNestingDepth) && !CountIn(data + at, itemSize, depth + 1, limit, count)) return false;
      at += itemSize;
    }
  }
  return true;
}

}  // namespace

uint32 CountNestedMessages(const uint8* bytes, uint32 numBytes, uint32 limit) {
  uint32 count = 0;
  if (bytes == nullptr) return 0;
  (void)CountIn(bytes, numBytes, 1, limit, count);
  return count;
}

}  // namespace zorbel
