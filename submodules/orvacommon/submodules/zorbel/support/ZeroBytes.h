// The zero bytes of a word of eight, found without a loop: the readers of the byte form look for a
// name's or a String's NUL eight bytes at a time. Any thread; no state.
#ifndef ZORBEL_SUPPORT_ZEROBYTES_H
#define ZORBEL_SUPPORT_ZEROBYTES_H

#include "support/ZorbelSupport.h"

namespace zorbel {

/** The top bit of each byte of word that may be zero. The lowest flagged byte is the first zero
 *  byte (in memory order on this little-endian host), and none is flagged when there is no zero
 *  byte; a byte above the first zero one may be flagged falsely. */
constexpr uint64 FlagZeroBytes(uint64 word) {
  return (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
}

/** The place (0 .. 7) of the first zero byte that FlagZeroBytes flagged; flags must not be 0. */
inline uint32 FirstZeroByte(uint64 flags) { return uint32(__builtin_ctzll(flags) / 8); }

}  // namespace zorbel

#endif
