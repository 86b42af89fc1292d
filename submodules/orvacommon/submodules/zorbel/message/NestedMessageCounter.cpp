/*
 * Walks a flattened Message with a stack of Levels instead of recursion. Each round of Continue
 * looks at the top Level and reads its header, its next nested Message or its next entry. Push
 * goes down into a nested Message; dropping the top resumes the parent at its saved offsets, so
 * the walk can pause between rounds.
 */
#include "message/NestedMessageCounter.h"

namespace zorbel {

using zorbel_message_imp::kMaxMessageNestingDepth;
using zorbel_message_imp::kMessageProtocolWord;
using zorbel_message_imp::ReadWord32At;

void NestedMessageCounter::Begin(const uint8* bytes, uint32 numBytes, uint32 limit) {
  mNumLevels = 0;
  mCount = 0;
  mLimit = limit;
  // Null bytes leave the stack empty, so Continue reports the end at once with a count of 0.
  if (bytes) Push(bytes, numBytes);
}

void NestedMessageCounter::Push(const uint8* bytes, uint32 numBytes) {
  mLevels[mNumLevels++] = Level{bytes, numBytes, 0, false, 0, nullptr, 0, 0};
}

bool NestedMessageCounter::Continue(uint32 maxSteps) {
  for (uint32 steps = 0; (mNumLevels > 0) && (steps < maxSteps);) {
    Level& level = mLevels[mNumLevels - 1];
    const uint8* bytes = level.bytes;
    const uint32 numBytes = level.numBytes;
    if (!level.headerRead) {
      uint32 word = 0, numEntries = 0;
      // Three words: the protocol word, one that is skipped, and the number of entries.
      if (!ReadWord32At(bytes, numBytes, level.offset, word) || (word != kMessageProtocolWord) ||
          !ReadWord32At(bytes, numBytes, level.offset, word) || !ReadWord32At(bytes, numBytes, level.offset, numEntries)) {
        mNumLevels--;
        continue;
      }
      level.headerRead = true;
      level.entriesLeft = numEntries;
      continue;
    }
    if (level.data) {
      // Nested Messages follow each other, each behind its size word, with no count of them.
      uint32 itemSize = 0;
      if ((level.at >= level.dataLength) || !ReadWord32At(level.data, level.dataLength, level.at, itemSize) ||
          (itemSize > level.dataLength - level.at)) {
        level.data = nullptr;
        continue;
      }
      steps++;
      // With a limit of 0 the first nested Message already ends the walk, at a count of 1.
      // Emptying the stack keeps later calls returning true.
      if (++mCount > mLimit) {
        mNumLevels = 0;
        return true;
      }
      const uint8* item = level.data + level.at;
      level.at += itemSize;
      // No deeper than the reader itself reads (it refuses deeper input).
      if (mNumLevels < kMaxMessageNestingDepth) Push(item, itemSize);
      continue;
    }
    // Each entry: name length, name, type code, data length, data. A count past the bytes ends
    // with them.
    uint32 nameLength = 0, typeCode = 0, dataLength = 0;
    // Comparing with the bytes left avoids overflow: at offset 16, adding a length of 0xFFFFFFFF
    // would wrap to 15.
    if ((level.entriesLeft == 0) || !ReadWord32At(bytes, numBytes, level.offset, nameLength) ||
        (nameLength > numBytes - level.offset)) {
      mNumLevels--;
      continue;
    }
    level.offset += nameLength;
    if (!ReadWord32At(bytes, numBytes, level.offset, typeCode) || !ReadWord32At(bytes, numBytes, level.offset, dataLength) ||
        (dataLength > numBytes - level.offset)) {
      mNumLevels--;
      continue;
    }
    steps++;
    level.entriesLeft--;
    if (typeCode == kMessageTypeCode) {
      level.data = bytes + level.offset;
      level.dataLength = dataLength;
      level.at = 0;
    }
    level.offset += dataLength;
  }
  return mNumLevels == 0;
}

}  // namespace zorbel
