// What multi address sets and multi value sets share over their queue of subsets: the checksum,
// the console print, and the record form they flatten to: for each subset in order a record of
// uint32 S (the subset's flattened size), uint32 its type code, then its S bytes, all
// little-endian. There is no count and no header, so a multi set without subsets has no bytes at
// all. The functions are templates over the subset class (IControlPointAddressSet or
// IControlPointValueSet) and skip null entries of the subset queue.
//
// Plain functions without state; the reader restores each subset through the blank-set maker it
// is given (a set factory), which may nest: the caller guards the nesting depth.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_MULTISETSUBSETS_H
#define ORVACOMMON_CONTROLPOINTS_SETS_MULTISETSUBSETS_H

#include <cstdio>

#include "support/ZorbelSupport.h"
#include "util/Queue.h"
#include "util/RefCount.h"

namespace orvacommon {

/** Bytes of a record's header: its size S and its type code. */
constexpr zorbel::uint32 kMultiSetRecordHeaderSize = 8;

namespace multisetrecords {
inline void WriteLE32(zorbel::uint8* p, zorbel::uint32 v) {
  for (int i = 0; i < 4; i++) p[i] = zorbel::uint8(v >> (8 * i));
}
inline zorbel::uint32 ReadLE32(const zorbel::uint8* p) {
  return zorbel::uint32(p[0]) | (zorbel::uint32(p[1]) << 8) | (zorbel::uint32(p[2]) << 16) | (zorbel::uint32(p[3]) << 24);
}
}  // namespace multisetrecords

/** The line in front of each subset's own print. */
inline constexpr char kMultiSetPrintSubset[] = "Subset %u: ";

/** typeCode plus the subsets' checksums, wrapping at 32 bits. */
template <class SetType>
zorbel::uint32 MultiSetChecksum(zorbel::uint32 typeCode, const zorbel::Queue<zorbel::ConstRef<SetType>>& subsets) {
  zorbel::uint32 sum = typeCode;
  for (zorbel::uint32 i = 0; i < subsets.GetNumItems(); i++)
    if (subsets[i]() != nullptr) sum += subsets[i]()->CalculateChecksum();
  return sum;
}

/** To standard output: header (filled with set and the number of subsets), each subset's index
 *  line and own print, then end (filled with set). */
template <class SetType>
void PrintMultiSet(const void* set, const zorbel::Queue<zorbel::ConstRef<SetType>>& subsets, const char* header,
                   const char* end) {
  printf(header, set, subsets.GetNumItems());
  for (zorbel::uint32 i = 0; i < subsets.GetNumItems(); i++) {
    if (subsets[i]() == nullptr) continue;
    printf(kMultiSetPrintSubset, i);
    subsets[i]()->PrintToStream();
  }
  printf(end, set);
}

/** The sum over the subsets of the record header and their flattened size. */
template <class SetType>
zorbel::uint32 MultiSetRecordsFlattenedSize(const zorbel::Queue<zorbel::ConstRef<SetType>>& subsets) {
  zorbel::uint32 n = 0;
  for (zorbel::uint32 i = 0; i < subsets.GetNumItems(); i++)
    if (subsets[i]() != nullptr) n += kMultiSetRecordHeaderSize + subsets[i]()->FlattenedSize();
  return n;
}

/** Writes one record per subset; recordCode(typeCode) gives the code the record names (a kind may
 *  travel under the code of the kind whose byte form it shares). Answers the first failure of a
 *  subset's own flatten, else success; every record is written either way. */
template <class SetType, class RecordCode>
zorbel::status_t FlattenMultiSetRecords(const zorbel::Queue<zorbel::ConstRef<SetType>>& subsets, zorbel::uint8* buffer,
                                        RecordCode recordCode) {
  zorbel::status_t ret;
  for (zorbel::uint32 i = 0; i < subsets.GetNumItems(); i++) {
    const SetType* sub = subsets[i]();
    if (sub == nullptr) continue;
    const zorbel::uint32 size = sub->FlattenedSize();
    multisetrecords::WriteLE32(buffer, size);
    multisetrecords::WriteLE32(buffer + 4, recordCode(sub->TypeCode()));
    ret |= sub->FlattenWithStatus(buffer + kMultiSetRecordHeaderSize);
    buffer += kMultiSetRecordHeaderSize + size;
  }
  return ret;
}

/** Appends the subsets of numBytes of records: each a blank set of its code from getBlank(typeCode)
 *  (a null reference for a code it does not know), read from the record's bytes. "Bad Data" for a
 *  truncated record header, a size beyond the data or an unknown code; a subset's own read error
 *  unchanged; "Out of Memory" when the queue cannot take a subset. The subsets read before a
 *  failure stay. */
template <class SetType, class GetBlank>
zorbel::status_t UnflattenMultiSetRecords(zorbel::Queue<zorbel::ConstRef<SetType>>& subsets, const zorbel::uint8* buffer,
                                          zorbel::uint32 numBytes, GetBlank getBlank) {
  while (numBytes > 0) {
    if (numBytes < kMultiSetRecordHeaderSize) return zorbel::kBadData;
    const zorbel::uint32 size = multisetrecords::ReadLE32(buffer);
    const zorbel::uint32 typeCode = multisetrecords::ReadLE32(buffer + 4);
    buffer += kMultiSetRecordHeaderSize;
    numBytes -= kMultiSetRecordHeaderSize;
    if (size > numBytes) return zorbel::kBadData;
    zorbel::Ref<SetType> sub = getBlank(typeCode);
    if (sub() == nullptr) return zorbel::kBadData;
    ZRETURN_ON_ERROR(sub()->Unflatten(buffer, size));
    ZRETURN_ON_ERROR(subsets.AddTail(zorbel::ConstRef<SetType>(sub)));
    buffer += size;
    numBytes -= size;
  }
  return zorbel::kOK;
}

}  // namespace orvacommon

#endif
