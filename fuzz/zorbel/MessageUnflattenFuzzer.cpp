// Fuzzes the Message reader with arbitrary bytes, as any host on the network may send them.
//
// Besides "never crash, never read or write out of bounds", every input that reads must satisfy:
// the Message flattens into exactly FlattenedSize() bytes, those bytes read again, and writing the
// re-read Message gives the same bytes (the byte form is a fixed point after one read). The text
// form and the checksum must cope with whatever was read. The count of nested Messages taken from
// the bytes (which a gateway bounds before it reads a frame) is never below what was read, and
// the walk that counts them copes with any input, read or not. Counting a step at a time gives the
// same count, and reading in the smallest steps (every nested Message a level of its own) gives the
// same status and the same Message as reading at once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "message/Message.h"
#include "message/NestedMessageCount.h"
#include "message/NestedMessageCounter.h"
#include "message/SteppedMessageReader.h"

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

/** The count of nested Messages, counted an entry at a time. */
uint32_t CountedInSteps(const uint8_t* data, uint32_t size, uint32_t limit) {
  zorbel::NestedMessageCounter counter;
  counter.Begin(data, size, limit);
  while (!counter.Continue(1)) {
  }
  return counter.GetCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  const uint32_t counted = zorbel::CountNestedMessages(data, uint32_t(size), 0xFFFFFFFE);
  if (zorbel::CountNestedMessages(data, uint32_t(size), 3) > 4) abort();  // it stops past the limit
  if (CountedInSteps(data, uint32_t(size), 0xFFFFFFFE) != counted) abort();
  if (CountedInSteps(data, uint32_t(size), 3) != zorbel::CountNestedMessages(data, uint32_t(size), 3)) abort();

  zorbel::Message m;
  const zorbel::status_t read = m.Unflatten(data, uint32_t(size));
  const zorbel::MessageRef stepped = zorbel::GetMessageFromPool(0);
  zorbel::SteppedMessageReader reader(0);
  reader.Begin(stepped, data, uint32_t(size));
  zorbel::status_t readInSteps;
  for (bool done = false; !done && readInSteps.IsOK();) readInSteps = reader.Continue(1, done);
  if (readInSteps != read) abort();  // the same constant
  if (read.IsError()) return 0;
  if (counted < NestedIn(m)) abort();

  (void)m.ToString();
  (void)m.CalculateChecksum(true);

  const std::vector<uint8_t> once = Flat(m);
  if (Flat(*stepped()) != once) abort();
  zorbel::Message again;
  if (again.Unflatten(once.data(), uint32_t(once.size())).IsError()) abort();
  if (Flat(again) != once) abort();
  if (again.CalculateChecksum(false) != m.CalculateChecksum(false)) abort();
  return 0;
}
