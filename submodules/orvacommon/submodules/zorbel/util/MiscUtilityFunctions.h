// Small text, byte and batch utilities of the zorbel library. Any thread may call them; each works
// only on what it is given.
#ifndef ZORBEL_UTIL_MISCUTILITYFUNCTIONS_H
#define ZORBEL_UTIL_MISCUTILITYFUNCTIONS_H

#include <cstdio>

#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "util/ByteBuffer.h"
#include "util/String.h"

namespace zorbel {

/** Reads a decimal integer at the start of text. Each leading '-' toggles the sign ("--5" is 5);
 *  no white space or '+' is skipped. The digit run is read modulo 2^64 and characters after it are
 *  ignored; no digit (or a null text) gives 0. */
int64 ParseInt64(const char* text);

/** Gathers Messages into one batch: a null batch becomes newMsg itself; a batch Message with what
 *  code '!Pc=' takes newMsg into its field "!SnKy" (at the front when prepend); any other batch
 *  is replaced by a new '!Pc=' Message holding the old batch and newMsg in that field (old first,
 *  or new first when prepend). On failure the batch reference is unchanged. */
status_t AddToBatchMessage(MessageRef& batchMsg, const MessageRef& newMsg, bool prepend);

/** The bytes as two lower-case hexadecimal digits each, separated by single spaces ("01 ab ff");
 *  an empty buffer gives the empty String. */
String BytesToHexString(const ByteBuffer& buffer);

/** The first occurrence of needle in haystack, or null. An empty needle is found at haystack
 *  (even in an empty haystack). */
const uint8* FindBytes(const uint8* haystack, uint32 haystackSize, const uint8* needle,
                       uint32 needleSize);

/** Prints bytes as hexadecimal for diagnostics, to optFile or to standard output when it is null.
 *  With numColumns 0: one line "description: [01 ab ff]". Otherwise a header line
 *  "--- description (N bytes): ----" numColumns * 4 + 8 characters wide, then rows of numColumns
 *  bytes, each "offset: printable-characters [hex bytes]". Byte-buffer values use 16 columns. */
void DumpHexBytes(const void* bytes, uint32 numBytes, const char* optDescription = nullptr,
                  uint32 numColumns = 16, FILE* optFile = nullptr);

}  // namespace zorbel

#endif
