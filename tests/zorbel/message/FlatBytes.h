// Builds Message byte forms by hand for the tests of the reader and writer: little-endian words,
// four-character codes (written as the u32 they stand for), raw characters and whole entries.
//
//   FlatBytes b;
//   b.Header(42, 1).Entry("n", "LONG", FlatBytes().U32(5));
#ifndef TESTS_ZORBEL_MESSAGE_FLATBYTES_H
#define TESTS_ZORBEL_MESSAGE_FLATBYTES_H

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/ZorbelSupport.h"
#include "util/Flattenable.h"

namespace testsupport {

class FlatBytes {
 public:
  FlatBytes() = default;
  FlatBytes(std::initializer_list<uint8_t> bytes) : mBytes(bytes) {}
  explicit FlatBytes(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

  FlatBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; i++) mBytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  /** A four-character code as the u32 it stands for (so its bytes appear reversed). */
  FlatBytes& Code(const char* c) { return U32(CodeOf(c)); }
  FlatBytes& Bytes(std::initializer_list<uint8_t> bytes) {
    mBytes.insert(mBytes.end(), bytes);
    return *this;
  }
  FlatBytes& Append(const FlatBytes& other) {
    mBytes.insert(mBytes.end(), other.mBytes.begin(), other.mBytes.end());
    return *this;
  }
  /** The characters of s, with no terminator. */
  FlatBytes& Chars(const std::string& s) {
    mBytes.insert(mBytes.end(), s.begin(), s.end());
    return *this;
  }
  FlatBytes& Header(uint32_t what, uint32_t numEntries) { return Code("PM00").U32(what).U32(numEntries); }
  /** One entry: name length with the NUL, the name and a NUL, type code, data length, data. */
  FlatBytes& Entry(const std::string& name, const char* typeCode, const FlatBytes& data) {
    U32(uint32_t(name.size() + 1)).Chars(name).Bytes({0}).Code(typeCode);
    return U32(uint32_t(data.Size())).Append(data);
  }
  /** A nested Message item: its size word, then its bytes. */
  FlatBytes& Sized(const FlatBytes& data) { return U32(uint32_t(data.Size())).Append(data); }

  /** The code of four characters, the first in the most significant byte. */
  static uint32_t CodeOf(const char* c) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
  }

  const uint8_t* Data() const { return mBytes.data(); }
  uint32_t Size() const { return uint32_t(mBytes.size()); }
  const std::vector<uint8_t>& Vector() const { return mBytes; }

 private:
  std::vector<uint8_t> mBytes;
};

}  // namespace testsupport

#endif
