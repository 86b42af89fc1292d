// Fuzzes the Message reader with arbitrary bytes, as any host on the network may send them.
//
// Besides "never crash, never read or write out of bounds", every input that reads must satisfy:
// the Message flattens into exactly FlattenedSize() bytes, those bytes read again, and writing the
// re-read Message gives the same bytes (the byte form is a fixed point after one read). The text
// form and the checksum must cope with whatever was read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "message/Message.h"

namespace {

std::vector<uint8_t> Flat(const zorbel::Message& m) {
  // Exactly FlattenedSize() bytes: AddressSanitizer reports any write past them.
  std::vector<uint8_t> bytes(m.FlattenedSize());
  m.Flatten(bytes.data());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  zorbel::Message m;
  if (m.Unflatten(data, uint32_t(size)).IsError()) return 0;

  (void)m.ToString();
  (void)m.CalculateChecksum(true);

  const std::vector<uint8_t> once = Flat(m);
  zorbel::Message again;
  if (again.Unflatten(once.data(), uint32_t(once.size())).IsError()) abort();
  if (Flat(again) != once) abort();
  if (again.CalculateChecksum(false) != m.CalculateChecksum(false)) abort();
  return 0;
}
