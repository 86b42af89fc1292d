// orvacommon::AVBPathNameDisplayNormalizer: tidies the string name of an AVB stream path for
// display: entries separated by ",", each of parts separated by "."; at most a number of entries
// and of parts per entry are kept, parts are trimmed and empty ones dropped ("Stage . Left . 3
// ,Main.Right" with two parts gives "Stage.Left, Main.Right"). Typed text is taken as it is
// (type code 'norm' + 49).
//
// Set up at construction (or from an archive) and then only read: a shared instance may be used
// from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_AVBPATHNAMEDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_AVBPATHNAMEDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class AVBPathNameDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** Either limit: no limit. */
  static constexpr zorbel::uint32 kNoLimit = 0xFFFFFFFF;

  /** Key -1. */
  AVBPathNameDisplayNormalizer(zorbel::uint32 maxEntries, zorbel::uint32 maxParts)
      : mMaxEntries(maxEntries), mMaxParts(maxParts) {}
  AVBPathNameDisplayNormalizer(const AVBPathNameDisplayNormalizer&) = default;

  /** The base archive, then "ap_mc" = entry limit and "ap_ms" = part limit, each only when it is
   *  a limit; the first failure is returned. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** A missing limit field means no limit. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_AVB_PATH_NAME_DISPLAY; }

  /** The tidied name of a string (empty when nothing is left); unset for another value. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The typed text unchanged, untrimmed. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Type code + key + 17 * entry limit + part limit. */
  zorbel::uint32 CalculateChecksum() const override;

  AVBPathNameDisplayNormalizer* Clone() const override { return CloneOf(*this); }

  zorbel::uint32 GetMaxEntries() const { return mMaxEntries; }
  zorbel::uint32 GetMaxParts() const { return mMaxParts; }

 private:
  zorbel::uint32 mMaxEntries;
  zorbel::uint32 mMaxParts;
};

}  // namespace orvacommon

#endif
