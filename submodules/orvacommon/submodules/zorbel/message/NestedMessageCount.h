// Counting the Messages nested in a flattened Message ('PM00' byte form), at every depth, straight
// from the bytes, in one go: nothing is read into memory. NestedMessageCounter does the walk, and
// counts in steps for a caller that must not hold its thread for a large body.
//
// Reading a Message costs about the same for each Message nested in it, so the count tells a reader
// of outside input what reading the bytes would cost before it pays. The walk itself costs a few
// words per entry and stops as soon as the count passes what the caller asked about.
//
// Bytes that are no sound byte form are counted as far as they go: the reader refuses them anyway.
// Any thread; no state.
#ifndef ZORBEL_MESSAGE_NESTEDMESSAGECOUNT_H
#define ZORBEL_MESSAGE_NESTEDMESSAGECOUNT_H

#include "support/ZorbelSupport.h"

namespace zorbel {

/** The smallest number of bytes one nested Message takes in its parent's byte form: its size word
 *  and an empty Message. */
constexpr uint32 kMinNestedMessageBytes = 16;

/** The number of Messages nested (at any depth) in the flattened Message of numBytes bytes, or
 *  limit + 1 as soon as there are more than limit. */
uint32 CountNestedMessages(const uint8* bytes, uint32 numBytes, uint32 limit);

}  // namespace zorbel

#endif
