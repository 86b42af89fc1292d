#include "controlpoints/sets/IndexedBlockAddressSet.h"

#include <cstdio>
#include <new>

#include "controlpoints/sets/IndexedBlockAddressSetIteratorImplementation.h"
#include "support/ByteOrder.h"
#include "syslog/SysLog.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;

namespace {

const char* const kTypeName = "IndexedBlockAddressSet";
const char* const kSizeOverflow = "IndexedBlockAddressSet::GetSize():  multiplication overflow error!\n";
const char* const kPositionSeparator = " ";

// True when every position can be walked: at most kMaxPositions of them and no range whose first
// lies above its last (which the count and the walk would read differently).
bool IsWalkable(const zorbel::Queue<IndexRangeSet>& positions) {
  if (positions.GetNumItems() > IndexedBlockAddressSet::kMaxPositions) return false;
  for (uint32 i = 0; i < positions.GetNumItems(); i++)
    if (!positions[i].AreAllRangesValid()) return false;
  return true;
}

}  // namespace

uint32 IndexedBlockAddressSet::GetSize() const {
  const uint32 n = mPositions.GetNumItems();
  if (n == 0 || !IsWalkable(mPositions)) return 0;
  uint32 product = 1;
  for (uint32 i = 0; i < n; i++) {
    const uint32 count = uint32(mPositions[i].GetNumIndices());
    const uint32 before = product;
    product *= count;
    if (count == 0) return 0;
    if (product / count != before) {
      ZLOG(zorbel::ZORBEL_LOG_ERROR, kSizeOverflow);
      return 0;
    }
  }
  return product;
}

bool IndexedBlockAddressSet::IsTooLargeToCount() const {
  const uint32 n = mPositions.GetNumItems();
  if (n == 0 || !IsWalkable(mPositions)) return false;
  // An empty position makes the whole set empty, however large the others.
  for (uint32 i = 0; i < n; i++)
    if (mPositions[i].IsEmpty()) return false;
  // Counted in 64 bits and stopped at 2^32: a position's own count wraps in 32 bits once its
  // ranges (which may overlap) span 2^32 indices together, and would then pass for few.
  zorbel::uint64 product = 1;
  for (uint32 i = 0; i < n; i++) {
    const IndexRangeSet& position = mPositions[i];
    zorbel::uint64 count = 0;
    for (uint32 r = 0; (r < position.GetNumRanges()) && (count <= 0xFFFFFFFFull); r++)
      count += zorbel::uint64(position.GetRangeAt(r).GetNumIndices());
    if (count > 0xFFFFFFFFull) return true;
    product *= count;  // both factors at most 2^32: no 64-bit overflow
    if (product > 0xFFFFFFFFull) return true;
  }
  return false;
}

void IndexedBlockAddressSet::PrintToStream() const { printf("%s\n", ToString(true, true).GetChars()); }

const char* IndexedBlockAddressSet::GetTypeName() const { return kTypeName; }

uint32 IndexedBlockAddressSet::CalculateChecksum() const {
  uint32 sum = kTypeCode;
  for (uint32 i = 0; i < mPositions.GetNumItems(); i++) sum += mPositions[i].CalculateChecksum();
  return sum;
}

ControlPointAddress IndexedBlockAddressSet::GetFirstAddress() const {
  ControlPointAddress a;
  for (uint32 i = 0; i < mPositions.GetNumItems() && i < kMaxPositions; i++)
    if (!mPositions[i].IsEmpty()) a.SetToken(i, uint16(mPositions[i].GetRangeAt(0).first));
  return a;
}

ControlPointAddress IndexedBlockAddressSet::GetLastAddress() const {
  ControlPointAddress a;
  for (uint32 i = 0; i < mPositions.GetNumItems() && i < kMaxPositions; i++) {
    const IndexRangeSet& rs = mPositions[i];
    if (!rs.IsEmpty()) a.SetToken(i, uint16(rs.GetRangeAt(rs.GetNumRanges() - 1).last));
  }
  return a;
}

ControlPointAddressSetIteratorRef IndexedBlockAddressSet::CreateIteratorImplementation() const {
  // A set that cannot be walked, or whose size overflows (GetSize 0 for both), gets no iterator.
  if (!IsWalkable(mPositions) || IsTooLargeToCount()) return ControlPointAddressSetIteratorRef();
  IndexedBlockAddressSetIteratorImplementation* it = new (std::nothrow) IndexedBlockAddressSetIteratorImplementation(this);
  if (it == nullptr) ZWARN_OUT_OF_MEMORY;
  return ControlPointAddressSetIteratorRef(it);
}

uint32 IndexedBlockAddressSet::GetPlaceLookupCost() const {
  zorbel::uint64 cost = 1;
  for (uint32 i = 0; i < mPositions.GetNumItems(); i++) cost += mPositions[i].GetNumRanges();
  return (cost > 0xFFFFFFFFull) ? 0xFFFFFFFFu : uint32(cost);
}

bool IndexedBlockAddressSet::FindPlaces(const ControlPointAddress& address, uint32 firstPlace, uint32 maxPlaces,
                                        zorbel::Queue<uint32>& places) const {
  const uint32 n = mPositions.GetNumItems();
  if ((n == 0) || !IsWalkable(mPositions) || IsTooLargeToCount()) return true;  // never walked
  for (uint32 t = n; t < ControlPointAddress::kNumTokens; t++)
    if (address.GetToken(t) != 0) return true;

  // Per position: the length of its value list, how often the address's token is in it and the
  // first place where it is. The walk is an odometer over those lists, the last one fastest.
  zorbel::uint64 length[kMaxPositions] = {};
  zorbel::uint64 firstMatch[kMaxPositions] = {};
  zorbel::uint64 combinations = 1;
  for (uint32 i = 0; i < n; i++) {
    const zorbel::int32 token = zorbel::int16(address.GetToken(i));
    const IndexRangeSet& position = mPositions[i];
    zorbel::uint64 at = 0, matches = 0;
    for (uint32 r = 0; r < position.GetNumRanges(); r++) {
      const IndexRange& range = position.GetRangeAt(r);
      if ((range.first <= token) && (token <= range.last) && (matches++ == 0)) firstMatch[i] = at + (token - range.first);
      at += zorbel::uint64(range.GetNumIndices());
    }
    if (matches == 0) return true;
    length[i] = at;
    combinations *= matches;
    if (combinations > maxPlaces) return false;
  }
  zorbel::uint64 stride[kMaxPositions];
  stride[n - 1] = 1;
  for (uint32 i = n - 1; i-- > 0;) stride[i] = stride[i + 1] * length[i + 1];
  if (combinations == 1) {
    zorbel::uint64 place = 0;
    for (uint32 i = 0; i < n; i++) place += firstMatch[i] * stride[i];
    return AppendPlace(places, firstPlace, place, maxPlaces);
  }

  // Overlapping ranges: every combination of the token's places per position, in odometer order,
  // which is ascending since each position's places are.
  zorbel::Queue<zorbel::uint64> matchPlaces;
  uint32 start[kMaxPositions + 1];
  for (uint32 i = 0; i < n; i++) {
    start[i] = matchPlaces.GetNumItems();
    const zorbel::int32 token = zorbel::int16(address.GetToken(i));
    const IndexRangeSet& position = mPositions[i];
    zorbel::uint64 at = 0;
    for (uint32 r = 0; r < position.GetNumRanges(); r++) {
      const IndexRange& range = position.GetRangeAt(r);
      if ((range.first <= token) && (token <= range.last) &&
          matchPlaces.AddTail((at + zorbel::uint64(token - range.first)) * stride[i]).IsError()) {
        return false;
      }
      at += zorbel::uint64(range.GetNumIndices());
    }
  }
  start[n] = matchPlaces.GetNumItems();
  uint32 chosen[kMaxPositions];
  for (uint32 i = 0; i < n; i++) chosen[i] = start[i];
  while (true) {
    zorbel::uint64 place = 0;
    for (uint32 i = 0; i < n; i++) place += matchPlaces[chosen[i]];
    if (!AppendPlace(places, firstPlace, place, maxPlaces)) return false;
    uint32 i = n;
    while (i-- > 0) {
      if (++chosen[i] < start[i + 1]) break;
      chosen[i] = start[i];
    }
    if (i == uint32(-1)) return true;  // position 0 carried: every combination is in
  }
}

zorbel::String IndexedBlockAddressSet::ToString(bool emptyAsStar, bool oneBased) const {
  zorbel::String out;
  for (uint32 i = 0; i < mPositions.GetNumItems(); i++) {
    if (i > 0) out += kPositionSeparator;
    out += mPositions[i].ToString(emptyAsStar, oneBased);
  }
  return out;
}

uint32 IndexedBlockAddressSet::FlattenedSize() const {
  uint32 n = 4;
  for (uint32 i = 0; i < mPositions.GetNumItems(); i++) n += 4 + mPositions[i].GetFlattenedSize();
  return n;
}

zorbel::status_t IndexedBlockAddressSet::FlattenWithStatus(uint8* buffer) const {
  zorbel::WriteLittleEndian32(buffer, mPositions.GetNumItems());
  buffer += 4;
  for (uint32 i = 0; i < mPositions.GetNumItems(); i++) {
    const IndexRangeSet& rs = mPositions[i];
    zorbel::WriteLittleEndian32(buffer, rs.GetFlattenedSize());
    buffer += 4;
    for (uint32 r = 0; r < rs.GetNumRanges(); r++, buffer += IndexRange::kFlattenedSize) rs.GetRangeAt(r).Flatten(buffer);
  }
  return zorbel::kOK;
}

status_t IndexedBlockAddressSet::Unflatten(const uint8* buffer, uint32 numBytes) {
  if (numBytes < 4) {
    mPositions.Clear();
    return zorbel::kOK;
  }
  const uint32 n = zorbel::ReadLittleEndian32(buffer);
  buffer += 4;
  uint32 left = numBytes - 4;
  // Every position needs at least its 4-byte length, and an address has room for 8 of them:
  // refuse before the queue grows to a size the bytes cannot back.
  if (n > kMaxPositions || n > left / 4) return zorbel::kBadData;
  mPositions.Clear();
  ZRETURN_ON_ERROR(mPositions.EnsureSize(n, true));
  for (uint32 i = 0; i < n; i++) {
    if (left < 4) return zorbel::kBadData;
    const uint32 len = zorbel::ReadLittleEndian32(buffer);
    buffer += 4;
    left -= 4;
    if (len > left || (len % IndexRange::kFlattenedSize) != 0) return zorbel::kBadData;
    ZRETURN_ON_ERROR(mPositions[i].Unflatten(buffer, len));
    if (!mPositions[i].AreAllRangesValid()) return zorbel::kBadData;
    buffer += len;
    left -= len;
  }
  return zorbel::kOK;
}

}  // namespace orvacommon
