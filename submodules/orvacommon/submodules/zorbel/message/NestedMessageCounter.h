// zorbel::NestedMessageCounter: counts the Messages nested (at every depth) in a flattened Message
// ('PM00' byte form) straight from its bytes, in steps of a bounded number of entries, so that a
// large body is counted over several turns of an event loop rather than in one walk.
//
// Reading a Message costs about the same for each Message nested in it, so the count tells a reader
// of outside input what reading the bytes would cost before it pays: a gateway refuses a frame that
// holds more nested Messages than it reads in a few turns. The walk costs a few words per entry,
// keeps its place with an explicit stack (one level per depth, no deeper than the reader reads:
// kMaxMessageNestingDepth) and stops as soon as the count passes the limit. Bytes that are no sound
// byte form are counted as far as they go: the reader refuses them anyway.
//
//   NestedMessageCounter counter;
//   counter.Begin(bytes, numBytes, limit);     // the bytes stay as they are until the count is known
//   while (!counter.Continue(16384)) ...       // others' turn
//   if (counter.GetCount() > limit) ...        // refused
//
// Used by one thread at a time; it keeps pointers into the bytes, nothing else.
#ifndef ZORBEL_MESSAGE_NESTEDMESSAGECOUNTER_H
#define ZORBEL_MESSAGE_NESTEDMESSAGECOUNTER_H

#include "message/MessageByteFormat.h"

namespace zorbel {

class NestedMessageCounter {
 public:
  NestedMessageCounter() : mNumLevels(0), mCount(0), mLimit(0) {}

  /** Starts counting the Messages nested in the numBytes at bytes, up to limit + 1. */
  void Begin(const uint8* bytes, uint32 numBytes, uint32 limit);

  /** Walks on over at most maxSteps entries and nested Messages (one at least): true once the
   *  count is known, the walk being over or the count past the limit. */
  bool Continue(uint32 maxSteps);

  /** The Messages counted so far: once known, their number, or limit + 1 when there are more. */
  uint32 GetCount() const { return mCount; }

 private:
  // One Message being walked; the level of index k is at depth k + 1.
  struct Level {
    const uint8* bytes;
    uint32 numBytes;
    uint32 offset;       // of the next entry, or of the header while it is not read
    bool headerRead;
    uint32 entriesLeft;
    const uint8* data;   // an entry of nested Messages being walked; null when none
    uint32 dataLength;
    uint32 at;           // of its next item
  };

  void Push(const uint8* bytes, uint32 numBytes);

  Level mLevels[zorbel_message_imp::kMaxMessageNestingDepth];
  uint32 mNumLevels;
  uint32 mCount;
  uint32 mLimit;
};

}  // namespace zorbel

#endif
