#include "controlpoints/sets/BlockAddressSet.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "controlpoints/sets/AddressListForm.h"
#include "controlpoints/sets/BlockAddressSetIteratorImplementation.h"
#include "controlpoints/CoreAddressProtocolTranslator.h"
#include "support/ByteOrder.h"
#include "support/HashFunctions.h"
#include "util/Queue.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

const char* const kTypeName = "BlockAddressSet";
const char* const kCorner0Label = "BlockAddressSet:  corner[0] is: ";
const char* const kCorner1Label = "                  corner[1] is: ";
const char* const kRangeSeparator = "-";
const char* const kOneBasedZeroText = "0";

// Number of tokens up to and including the last non-zero one.
uint32 GetUsedLength(const ControlPointAddress& a) {
  for (uint32 n = ControlPointAddress::kNumTokens; n > 0; n--)
    if (a.GetToken(n - 1) != 0) return n;
  return 0;
}

// One token of the compact text: a keyword's name, "0" for the one-based zero token, else the
// one-based number.
void AppendTokenText(zorbel::String& out, uint16 token) {
  if (token == ControlPointAddress::kOneBasedZeroToken) {
    out += kOneBasedZeroText;
    return;
  }
  const char* name = GetDefaultAddressProtocolTranslator().GetKeywordName(token, nullptr);
  if (name) {
    out += name;
    return;
  }
  char buf[16];
  snprintf(buf, sizeof(buf), "%i", int32(int16(token)) + 1);
  out += buf;
}

}  // namespace

uint64 BlockAddressSet::CountUpToOverflow() const {
  uint64 product = 1;
  for (int32 t = ControlPointAddress::kNumTokens - 1; t >= 0; t--) {
    const int32 a = int16(mCorners[0].GetToken(t));
    const int32 b = int16(mCorners[1].GetToken(t));
    product *= uint64((a > b) ? (a - b) : (b - a)) + 1;  // at most 2^32 × 2^16: no 64-bit overflow
    if (product > 0xFFFFFFFFull) return product;
  }
  return product;
}

uint32 BlockAddressSet::GetSize() const {
  const uint64 count = CountUpToOverflow();
  return (count > 0xFFFFFFFFull) ? 0 : uint32(count);
}

bool BlockAddressSet::IsTooLargeToCount() const { return CountUpToOverflow() > 0xFFFFFFFFull; }

bool BlockAddressSet::FindPlaces(const ControlPointAddress& address, uint32 firstPlace, uint32 maxPlaces,
                                 zorbel::Queue<uint32>& places) const {
  // The walk is an odometer whose last position turns fastest, each token running from corner[0]
  // towards corner[1]: the place is the tokens' distances from corner[0] in mixed radix. The
  // product of the spans is the set's size; a set too large to count holds nothing here.
  uint64 place = 0;
  uint64 size = 1;
  for (uint32 t = 0; t < ControlPointAddress::kNumTokens; t++) {
    const int32 from = int16(mCorners[0].GetToken(t));
    const int32 to = int16(mCorners[1].GetToken(t));
    const int32 token = int16(address.GetToken(t));
    const int32 distance = (from <= to) ? (token - from) : (from - token);
    const int32 span = ((from <= to) ? (to - from) : (from - to)) + 1;
    if ((distance < 0) || (distance >= span)) return true;
    size *= uint64(span);  // at most 2^32 × 2^16 before the test: no 64-bit overflow
    if (size > 0xFFFFFFFFull) return true;
    place = place * uint64(span) + uint64(distance);
  }
  return AppendPlace(places, firstPlace, place, maxPlaces);
}

void BlockAddressSet::PrintToStream() const {
  printf("%s", kCorner0Label);
  mCorners[0].PrintToStream(false);
  printf("%s", kCorner1Label);
  mCorners[1].PrintToStream(false);
}

const char* BlockAddressSet::GetTypeName() const { return kTypeName; }

uint32 BlockAddressSet::HashCode() const {
  uint8 bytes[2][ControlPointAddress::kFlattenedSize];
  mCorners[0].Flatten(bytes[0]);
  mCorners[1].Flatten(bytes[1]);
  return zorbel::MurmurHash2(bytes[0], sizeof(bytes[0]), 0) + 3 * zorbel::MurmurHash2(bytes[1], sizeof(bytes[1]), 0);
}

uint32 BlockAddressSet::CalculateChecksum() const {
  return kTypeCode + mCorners[1].HashCode() + mCorners[0].HashCode();
}

ControlPointAddressSetIteratorRef BlockAddressSet::CreateIteratorImplementation() const {
  if (IsTooLargeToCount()) return ControlPointAddressSetIteratorRef();
  return BlockAddressSetIteratorImplementation::Obtain(mCorners[0], mCorners[1]);
}

zorbel::status_t BlockAddressSet::IntersectWith(const BlockAddressSet& other) {
  // Built on a copy so that a position without overlap, found late, leaves this block whole.
  ControlPointAddress narrowed[2];
  for (uint32 t = 0; t < ControlPointAddress::kNumTokens; t++) {
    int32 lo = int16(mCorners[0].GetToken(t)), hi = int16(mCorners[1].GetToken(t));
    if (lo > hi) std::swap(lo, hi);
    int32 olo = int16(other.mCorners[0].GetToken(t)), ohi = int16(other.mCorners[1].GetToken(t));
    if (olo > ohi) std::swap(olo, ohi);
    if (hi < olo || ohi < lo) return zorbel::kDataNotFound;
    narrowed[0].SetToken(t, uint16(std::max(lo, olo)));
    narrowed[1].SetToken(t, uint16(std::min(hi, ohi)));
  }
  SetCorners(narrowed[0], narrowed[1]);
  return zorbel::kOK;
}

zorbel::status_t BlockAddressSet::MergeWith(const BlockAddressSet& other) {
  BlockAddressSet bounds;
  for (uint32 t = 0; t < ControlPointAddress::kNumTokens; t++) {
    const int32 tokens[] = {int16(mCorners[0].GetToken(t)), int16(mCorners[1].GetToken(t)),
                            int16(other.mCorners[0].GetToken(t)), int16(other.mCorners[1].GetToken(t))};
    bounds.mCorners[0].SetToken(t, uint16(*std::min_element(std::begin(tokens), std::end(tokens))));
    bounds.mCorners[1].SetToken(t, uint16(*std::max_element(std::begin(tokens), std::end(tokens))));
  }
  if (bounds.IsTooLargeToCount()) return zorbel::kTimedOut;
  const uint32 boundsSize = bounds.GetSize();

  // The union fills the bounding block exactly when |this| + |other| - |overlap| equals its size.
  // Summed in 64 bits: two blocks of billions of addresses must not wrap into a false refusal.
  const uint64 a = GetSize();
  const uint64 b = other.GetSize();
  if (uint64(boundsSize) > a + b) return zorbel::kDataNotFound;
  BlockAddressSet overlap(*this);
  const uint64 i = overlap.IntersectWith(other).IsOK() ? overlap.GetSize() : 0;
  if (a + b - i != boundsSize) return zorbel::kDataNotFound;

  SetCorners(bounds.mCorners[0], bounds.mCorners[1]);
  return zorbel::kOK;
}

zorbel::String BlockAddressSet::ToString() const {
  const uint32 l0 = GetUsedLength(mCorners[0]);
  const uint32 l1 = GetUsedLength(mCorners[1]);
  const uint32 n = (l0 > l1) ? l0 : l1;
  zorbel::String out;
  for (uint32 t = 0; t < n; t++) {
    if (t > 0) out += ' ';
    const uint16 a = mCorners[0].GetToken(t);
    const uint16 b = mCorners[1].GetToken(t);
    AppendTokenText(out, a);
    if (a != b) {
      out += kRangeSeparator;
      AppendTokenText(out, b);
    }
  }
  return out;
}

uint32 BlockAddressSet::FlattenedSize() const { return GetAddressListFlattenedSize(HasDistinctCorners() ? 2 : 1); }

zorbel::status_t BlockAddressSet::FlattenWithStatus(uint8* buffer) const {
  // The corners, not the block's addresses: a block of millions still travels in 36 bytes.
  const uint32 count = HasDistinctCorners() ? 2 : 1;
  zorbel::WriteLittleEndian32(buffer, count);
  for (uint32 i = 0; i < count; i++)
    mCorners[i].Flatten(buffer + kAddressListCountSize + i * ControlPointAddress::kFlattenedSize);
  return zorbel::kOK;
}

zorbel::status_t BlockAddressSet::Unflatten(const uint8* buffer, uint32 numBytes) {
  // Inline room for three addresses: corner lists read without a heap allocation.
  zorbel::Queue<ControlPointAddress> list;
  ZRETURN_ON_ERROR(UnflattenAddresses(list, buffer, numBytes));
  mCorners[0] = list.HasItems() ? list[0] : ControlPointAddress();
  mCorners[1] = (list.GetNumItems() >= 2) ? list[1] : mCorners[0];
  return zorbel::kOK;
}

}  // namespace orvacommon
