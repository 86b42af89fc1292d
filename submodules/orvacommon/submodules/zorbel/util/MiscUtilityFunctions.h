// Small text and byte utilities of the zorbel library. Pure functions: any thread may call them.
#ifndef ZORBEL_UTIL_MISCUTILITYFUNCTIONS_H
#define ZORBEL_UTIL_MISCUTILITYFUNCTIONS_H

#include <cstdio>

#include "support/ZorbelSupport.h"

namespace zorbel {

/** Reads a decimal integer at the start of text. Each leading '-' toggles the sign ("--5" is 5);
 *  no white space or '+' is skipped. The digit run is read modulo 2^64 and characters after it are
 *  ignored; no digit (or a null text) gives 0. */
int64 ParseInt64(const char* text);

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
