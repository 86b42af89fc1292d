// Small text utilities of the zorbel library. Pure functions: any thread may call them.
#ifndef ZORBEL_UTIL_MISCUTILITYFUNCTIONS_H
#define ZORBEL_UTIL_MISCUTILITYFUNCTIONS_H

#include "support/ZorbelSupport.h"

namespace zorbel {

/** Reads a decimal integer at the start of text. Each leading '-' toggles the sign ("--5" is 5);
 *  no white space or '+' is skipped. The digit run is read modulo 2^64 and characters after it are
 *  ignored; no digit (or a null text) gives 0. */
int64 ParseInt64(const char* text);

}  // namespace zorbel

#endif
