// Helpers shared by the tests of the Message byte form: flattening into a guarded buffer that
// proves Flatten wrote exactly FlattenedSize() bytes, and reading bytes back into a Message.
#ifndef TESTS_ZORBEL_MESSAGE_MESSAGETESTUTIL_H
#define TESTS_ZORBEL_MESSAGE_MESSAGETESTUTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "message/Message.h"

namespace testsupport {

/** Flattens m twice, into buffers pre-filled with two different patterns and followed by guard
 *  bytes: a byte that Flatten leaves unwritten shows as a difference between the two, a byte
 *  written past FlattenedSize() as a changed guard. Returns the bytes. */
inline std::vector<uint8_t> FlattenChecked(const zorbel::Message& m) {
  constexpr uint32_t kGuard = 32;
  const uint32_t size = m.FlattenedSize();
  std::vector<uint8_t> a(size + kGuard, 0xA5), b(size + kGuard, 0x5A);
  m.Flatten(a.data());
  m.Flatten(b.data());
  for (uint32_t i = 0; i < kGuard; i++) {
    EXPECT_EQ(a[size + i], 0xA5) << "Flatten wrote past FlattenedSize() at offset " << size + i;
    EXPECT_EQ(b[size + i], 0x5A) << "Flatten wrote past FlattenedSize() at offset " << size + i;
  }
  a.resize(size);
  b.resize(size);
  EXPECT_EQ(a, b) << "Flatten left bytes of its FlattenedSize() unwritten";
  return a;
}

inline std::vector<uint8_t> ToVector(const uint8_t* data, uint32_t size) {
  return std::vector<uint8_t>(data, data + size);
}

}  // namespace testsupport

#endif
