// orvacommon::IndexedBlockAddressSet: a block of addresses described position by position. Each
// token position holds an IndexRangeSet of the values allowed there, and the set holds every
// address that takes one allowed value at each position (tokens after the last position are 0).
// Type code 'csi5'.
//
//   positions [Input], [0-2], [Level, Mute] hold six addresses, walked like an odometer whose last
//   position turns fastest: Input 0 Level, Input 0 Mute, Input 1 Level, ...
//
// Builders fill the position queue directly (GetPositions). Not locked: built on one thread, then
// shared read-only; an iterator refers to the set without counting it, so the set must stay alive
// and unchanged while it is walked.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_INDEXEDBLOCKADDRESSSET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_INDEXEDBLOCKADDRESSSET_H

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/IndexRangeSet.h"
#include "util/Queue.h"
#include "util/String.h"

namespace orvacommon {

class IndexedBlockAddressSet : public IControlPointAddressSet {
 public:
  /** 'csi5'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("csi5");
  /** An address has room for this many positions. */
  static constexpr zorbel::uint32 kMaxPositions = ControlPointAddress::kNumTokens;

  IndexedBlockAddressSet() = default;
  ~IndexedBlockAddressSet() override = default;

  /** Position i is token i; at most kMaxPositions are meaningful (readers refuse more). */
  zorbel::Queue<IndexRangeSet>& GetPositions() { return mPositions; }
  const zorbel::Queue<IndexRangeSet>& GetPositions() const { return mPositions; }

  /** Product of the positions' index counts; 0 without positions, and 0 (logged) when the
   *  product does not fit in 32 bits or a position counts less than nothing. */
  zorbel::uint32 GetSize() const override;
  /** Whether no position is empty and the product passes 32 bits. */
  bool IsTooLargeToCount() const override;
  void PrintToStream() const override;
  const char* GetTypeName() const override;
  /** Type code plus every position's range checksum, wrapping. */
  zorbel::uint32 CalculateChecksum() const override;
  /** Token i: first of position i's first range (0 when it has none). */
  ControlPointAddress GetFirstAddress() const override;
  /** Token i: last of position i's last range (0 when it has none). */
  ControlPointAddress GetLastAddress() const override;
  /** A heap iterator at the first address; null when the size overflows or memory runs out. */
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override;
  /** One step per range and one more: every range of every position is looked at. */
  zorbel::uint32 GetPlaceLookupCost() const override;
  /** The places of an address whose every token is a value of its position (tokens after the
   *  last position 0). Overlapping ranges hold a token more than once, and the address then
   *  stands at every combination of its tokens' places. */
  bool FindPlaces(const ControlPointAddress& address, zorbel::uint32 firstPlace, zorbel::uint32 maxPlaces,
                  zorbel::Queue<zorbel::uint32>& places) const override;

  /** The positions' texts joined by spaces; emptyAsStar and oneBased as IndexRangeSet::ToString. */
  zorbel::String ToString(bool emptyAsStar = false, bool oneBased = false) const;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** uint32 N, then per position uint32 L and L bytes of ranges (4 per range). */
  zorbel::uint32 FlattenedSize() const override;
  /** Its own byte form; never fails. */
  zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const override;
  /** Fewer than 4 bytes: no positions, success. "Bad Data" for more than kMaxPositions positions,
   *  more positions than the bytes can hold, a truncated position header, a length beyond the data
   *  or not a multiple of 4, and a range whose first is above its last. On failure the set may be
   *  left partly read. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 private:
  zorbel::Queue<IndexRangeSet> mPositions;
};

}  // namespace orvacommon

#endif
