// orvacommon::BlockAddressSet: every address whose tokens lie, position by position, between the
// tokens of two corner addresses (inclusive, compared as signed 16-bit numbers). Type code
// 'csi2': the corners in the address list form (count 2, or count 1 when they are equal).
//
// Positions where the corners agree are fixed, the others vary; corner[0] need not be below
// corner[1] anywhere. The iterator is an odometer whose last varying position turns fastest, from
// corner[0] to corner[1]. A block too large to count in 32 bits reports size 0 and cannot be
// iterated. The owner sets the corners directly. Takes no lock; used by one thread at a time. The
// associated value is a tag for the compaction utilities: copied with the block, never written,
// printed, compared or checksummed.
//
//   BlockAddressSet block;
//   block.SetCorners(ControlPointAddress(CPK_Input, 0, CPK_Level), ControlPointAddress(CPK_Input, 7, CPK_Level));
//   block.GetSize();    // 8
//   block.ToString();   // "Input 1-8 Level"
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_BLOCKADDRESSSET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_BLOCKADDRESSSET_H

#include "controlpoints/ControlPointValue.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "util/String.h"

namespace orvacommon {

class BlockAddressSet : public IControlPointAddressSet {
 public:
  /** 'csi2'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("csi2");

  /** Both corners all-zero (a block of that one address), no associated value. */
  BlockAddressSet() : mCorners{}, mAssociatedValue(nullptr) {}
  BlockAddressSet(const BlockAddressSet&) = default;
  BlockAddressSet& operator=(const BlockAddressSet&) = default;
  ~BlockAddressSet() override = default;

  /** Corner 0 or 1 (any other number gives corner 1). */
  ControlPointAddress& GetCorner(zorbel::uint32 which) { return mCorners[which ? 1 : 0]; }
  const ControlPointAddress& GetCorner(zorbel::uint32 which) const { return mCorners[which ? 1 : 0]; }
  void SetCorners(const ControlPointAddress& corner0, const ControlPointAddress& corner1) {
    mCorners[0] = corner0;
    mCorners[1] = corner1;
  }

  /** Not owned; null by default. */
  const ControlPointValue* GetAssociatedValue() const { return mAssociatedValue; }
  void SetAssociatedValue(const ControlPointValue* value) { mAssociatedValue = value; }

  /** Blocks as table keys: equal when both corners are equal, in the same places (the associated
   *  value is not compared); the hash is MurmurHash2 of corner 0's flattened bytes plus three times
   *  that of corner 1's, so that swapped corners make another key. */
  bool operator==(const BlockAddressSet& o) const {
    return (mCorners[0] == o.mCorners[0]) && (mCorners[1] == o.mCorners[1]);
  }
  bool operator!=(const BlockAddressSet& o) const { return !(*this == o); }
  zorbel::uint32 HashCode() const;

  /** Whether the corners differ in any token. */
  bool HasDistinctCorners() const { return mCorners[0] != mCorners[1]; }

  /** Narrows this block to the addresses that both blocks hold; the result is normalised
   *  (corner[0] not above corner[1] at any position). "Data not Found" when they share none, and
   *  this block is then unchanged. */
  zorbel::status_t IntersectWith(const BlockAddressSet& other);

  /** Grows this block to the bounding block of both when together they fill it exactly
   *  (adjacent or overlapping blocks that differ in one position, or contain one another); the
   *  result is normalised. "Timed Out" when the bounding block is too large to count in 32 bits,
   *  "Data not Found" when the union is no block; this block is then unchanged. other is never
   *  changed, and this block keeps its associated value. */
  zorbel::status_t MergeWith(const BlockAddressSet& other);

  /** The product over the eight positions of the span (|difference| + 1); 0 when the product
   *  does not fit in 32 bits (a block is never empty, so that 0 always means too large). */
  zorbel::uint32 GetSize() const override;
  /** Whether the product passes 32 bits. */
  bool IsTooLargeToCount() const override;
  /** "BlockAddressSet:  corner[0] is: " and "                  corner[1] is: ", each followed by
   *  the corner's address line (zero-based). */
  void PrintToStream() const override;
  const char* GetTypeName() const override;
  /** Type code plus both corners' hashes: swapping the corners keeps it. */
  zorbel::uint32 CalculateChecksum() const override;
  ControlPointAddress GetFirstAddress() const override { return mCorners[0]; }
  ControlPointAddress GetLastAddress() const override { return mCorners[1]; }
  /** A pooled odometer over a copy of the corners; null for a block of size 0 or without memory. */
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override;
  /** 1: the place follows from the tokens, as the odometer's count of its own turns. */
  zorbel::uint32 GetPlaceLookupCost() const override { return 1; }
  /** The one place of an address inside the block; nothing for one outside, or for a block too
   *  large to count (never walked). */
  bool FindPlaces(const ControlPointAddress& address, zorbel::uint32 firstPlace, zorbel::uint32 maxPlaces,
                  zorbel::Queue<zorbel::uint32>& places) const override;

  /** One-based compact text: every position up to the longer corner's last non-zero token, as
   *  its token text, or "a-b" where the corners differ, joined by single spaces. */
  zorbel::String ToString() const;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** 36 bytes for distinct corners, else 20 (the form of a single address set). */
  zorbel::uint32 FlattenedSize() const override;
  /** The corners; never fails. */
  zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const override;
  /** Corners from an address list form: the first address (all-zero for an empty list), the
   *  second (or the first again); further ones ignored. On a reading error ("Bad Data", "Out of
   *  Memory") the corners stay as they were. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 private:
  /** The product of the spans, stopped as soon as it passes 32 bits. */
  zorbel::uint64 CountUpToOverflow() const;

  ControlPointAddress mCorners[2];
  const ControlPointValue* mAssociatedValue;
};

}  // namespace orvacommon

#endif
