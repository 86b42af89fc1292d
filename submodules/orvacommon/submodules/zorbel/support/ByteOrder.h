// Byte-order conversions between the host's order and the opposite order.
//
// "Opposite" is big-endian on a little-endian host and the reverse on a big-endian one; either way a
// conversion reverses the bytes. Floating-point values travel as their bit patterns, so that a
// swapped float, which may read as a signalling NaN, is never held in a floating-point register.
// The start-up sanity checks (system/SetupSystem.h) verify these on every process start. Wire
// formats that are little-endian whatever the host read and write their fields with the
// ReadLittleEndian / WriteLittleEndian functions at the end.
// Pure functions; any thread may call them.
#ifndef ZORBEL_SUPPORT_BYTEORDER_H
#define ZORBEL_SUPPORT_BYTEORDER_H

#include <cstring>

#include "support/ZorbelSupport.h"

namespace zorbel {

inline uint16 ReverseByteOrder16(uint16 v) { return __builtin_bswap16(v); }
inline uint32 ReverseByteOrder32(uint32 v) { return __builtin_bswap32(v); }
inline uint64 ReverseByteOrder64(uint64 v) { return __builtin_bswap64(v); }

inline uint16 HostToOppositeOrder16(uint16 v) { return ReverseByteOrder16(v); }
inline uint32 HostToOppositeOrder32(uint32 v) { return ReverseByteOrder32(v); }
inline uint64 HostToOppositeOrder64(uint64 v) { return ReverseByteOrder64(v); }
inline uint16 OppositeOrderToHost16(uint16 v) { return ReverseByteOrder16(v); }
inline uint32 OppositeOrderToHost32(uint32 v) { return ReverseByteOrder32(v); }
inline uint64 OppositeOrderToHost64(uint64 v) { return ReverseByteOrder64(v); }

/** The bit pattern of a float or double, and back. */
inline uint32 FloatBits(float f) {
  uint32 b;
  std::memcpy(&b, &f, sizeof(b));
  return b;
}
inline float FloatFromBits(uint32 b) {
  float f;
  std::memcpy(&f, &b, sizeof(f));
  return f;
}
inline uint64 DoubleBits(double d) {
  uint64 b;
  std::memcpy(&b, &d, sizeof(b));
  return b;
}
inline double DoubleFromBits(uint64 b) {
  double d;
  std::memcpy(&d, &b, sizeof(d));
  return d;
}

/** A float's bits in the opposite order, and the float those bits stand for. */
inline uint32 HostToOppositeOrderFloat(float f) { return HostToOppositeOrder32(FloatBits(f)); }
inline float OppositeOrderToHostFloat(uint32 bits) { return FloatFromBits(OppositeOrderToHost32(bits)); }
inline uint64 HostToOppositeOrderDouble(double d) { return HostToOppositeOrder64(DoubleBits(d)); }
inline double OppositeOrderToHostDouble(uint64 bits) { return DoubleFromBits(OppositeOrderToHost64(bits)); }

/** Unsigned integers stored least significant byte first at p (any alignment, any host). */
inline uint16 ReadLittleEndian16(const uint8* p) { return uint16(p[0] | (uint16(p[1]) << 8)); }
inline uint32 ReadLittleEndian32(const uint8* p) {
  return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}
inline uint64 ReadLittleEndian64(const uint8* p) {
  return uint64(ReadLittleEndian32(p)) | (uint64(ReadLittleEndian32(p + 4)) << 32);
}
inline void WriteLittleEndian16(uint8* p, uint16 v) {
  p[0] = uint8(v);
  p[1] = uint8(v >> 8);
}
inline void WriteLittleEndian32(uint8* p, uint32 v) {
  for (uint32 i = 0; i < 4; i++) p[i] = uint8(v >> (8 * i));
}
inline void WriteLittleEndian64(uint8* p, uint64 v) {
  WriteLittleEndian32(p, uint32(v));
  WriteLittleEndian32(p + 4, uint32(v >> 32));
}

}  // namespace zorbel

#endif
