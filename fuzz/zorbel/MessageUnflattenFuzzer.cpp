// Fuzzes the Message reader with arbitrary bytes, as any host on the network may send them.
//
// Besides "never crash, never read or write out of bounds", every input that reads must satisfy:
// the Message flattens into exactly FlattenedSize() bytes, those bytes read again, and writing the
// re-read Message gives the same bytes (the byte form is a fixed point after one read). The text
// form and the checksum must cope with whatever was read. The count of nested Messages taken from
// the bytes (which a gateway bounds before it reads a frame) is never below what was read, and
// the walk that counts them copes with any input, read or not.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "message/Message.h"
#include "message/NestedMessageCount.h"

namespace {

std::vector<uint8_t> Flat(const zorbel::Message& m) {
  // Exactly FlattenedSize() bytes: AddressSanitizer reports any write past them.
  std::vector<uint8_t> bytes(m.FlattenedSize());
  m.Flatten(bytes.data());
  return bytes;
}

/** The Messages nested in m, at every depth. */
uint64_t NestedIn(const zorbel::Message& m) {
  uint64_t count = 0;
  for (zorbel::MessageFieldIterator it = m.GetFieldIterator(zorbel::kMessageTypeCode); it.HasData(); it++) {
    for (uint32_t i = 0;; i++) {
      zorbel::MessageRef nested;
      if (m.FindMessage(it.GetFieldName(), i, nested).IsError()) break;
      count++;
      if (nested()) count += NestedIn(*nested());
    }
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  const uint32_t counted = zorbel::CountNestedMessages(data, uint32_t(size), 0xFFFFFFFE);
  if (zorbel::CountNestedMessages(data, uint32_t(size), 3) > 4) abort();  // it stops past the limit
  zorbel::Message m;
  if (m.Unflatten(data, uint32_t(size)).IsError()) return 0;
  if (counted < NestedIn(m)) abort();

  (void)m.ToString();
  (void)m.CalculateChecksum(true);

  const std::vector<uint8_t> once = Flat(m);
  zorbel::Message again;
  if (again.Unflatten(once.data(), uint32_t(once.size())).IsError()) abort();
  if (Flat(again) != once) abort();
  if (again.CalculateChecksum(false) != m.CalculateChecksum(false)) abort();
  return 0;
}
