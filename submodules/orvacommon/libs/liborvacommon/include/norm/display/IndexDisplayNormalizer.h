// orvacommon::IndexDisplayNormalizer: shows a zero-based int32 index one-based ("1" for 0), with
// an optional prefix ("Ch 1"), and reads typed numbers back up to a largest index (type code
// 'norm' + 18). Relative values (flags bit 0) are shown and read as the plain change.
//
// Set up at construction (or from an archive) and then only read: a shared instance may be used
// from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_INDEXDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_INDEXDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class IndexDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** Bit of the flags word: Normalize puts the prefix in front of the number. */
  static constexpr zorbel::uint32 kShowPrefixFlag = 2;

  /** Key -1. The largest index is not archived. */
  IndexDisplayNormalizer(const zorbel::String& prefix, zorbel::uint32 largestIndex)
      : mPrefix(prefix), mLargestIndex(largestIndex) {}
  IndexDisplayNormalizer(const IndexDisplayNormalizer&) = default;

  /** The base archive, then "id_pf" = prefix when it is not empty. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** The prefix from "id_pf", empty when it is missing. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_INDEX_DISPLAY; }

  /** The index plus 1 (relative: the change itself), after the prefix with kShowPrefixFlag; the
   *  empty text for a negative number. Another value counts as -1 (relative: 0). */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The number after the prefix (which may be left out; any case) minus 1 (relative: the number
   *  itself); below 0 gives -1 (not for relative values), above the largest index that index. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  IndexDisplayNormalizer* Clone() const override { return CloneOf(*this); }

  const zorbel::String& GetPrefix() const { return mPrefix; }
  zorbel::uint32 GetLargestIndex() const { return mLargestIndex; }

 private:
  zorbel::String mPrefix;
  zorbel::uint32 mLargestIndex;
};

}  // namespace orvacommon

#endif
