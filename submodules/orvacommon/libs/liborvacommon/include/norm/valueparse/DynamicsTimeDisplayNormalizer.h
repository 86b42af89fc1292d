// orvacommon::DynamicsTimeDisplayNormalizer: shows an int64 attack or release time of a dynamics
// processor in nanoseconds as milliseconds with three decimals, on the grid of its resolution
// ("12.300ms"), and reads typed milliseconds back within its minimum and 5 s (type code
// 'norm' + 27).
//
// Fixed at construction (or from an archive); a shared instance may be used from any thread.
//
//   DynamicsTimeDisplayNormalizer attack(100000, 200000);   // 0.1 ms grid, at least 0.2 ms
//   attack.Normalize(ControlPointValue(zorbel::int64(12345678)), flags);   // "12.300ms"
#ifndef ORVACOMMON_NORM_VALUEPARSE_DYNAMICSTIMEDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_DYNAMICSTIMEDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class DynamicsTimeDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** The largest time Denormalize gives: 5 s. */
  static constexpr zorbel::int64 kMaximumTime = 5000000000;

  /** Key -1. resolution (nanoseconds, the grid of shown and read times) must be above 0; a smaller
   *  one is taken as 1. minimum (nanoseconds) is the smallest time Denormalize gives. */
  DynamicsTimeDisplayNormalizer(zorbel::int64 resolution, zorbel::int64 minimum);
  DynamicsTimeDisplayNormalizer(const DynamicsTimeDisplayNormalizer&) = default;

  /** The base archive, then "mv" = minimum when it is not 0 (the resolution is not archived). */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** The minimum from "mv", 0 when it is missing; the resolution stays. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_DYNAMICS_TIME_DISPLAY; }

  /** "%lli.%03llims" of the time rounded to the grid (halves up) plus half a microsecond; the
   *  empty text for a negative time or a value that is not an int64. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The typed milliseconds in nanoseconds, rounded to the nearest grid time (halves away from
   *  zero), clamped to minimum..5 s (relative: plus and minus the span). */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Appends a first "."; "Bad Argument" for any other key and for a second ".". */
  zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const override;

  /** Type code + key + the hash of the minimum. */
  zorbel::uint32 CalculateChecksum() const override;

  DynamicsTimeDisplayNormalizer* Clone() const override { return CloneOf(*this); }

  zorbel::int64 GetResolution() const { return mResolution; }
  zorbel::int64 GetMinimum() const { return mMinimum; }

 private:
  zorbel::int64 mResolution;
  zorbel::int64 mMinimum;
};

}  // namespace orvacommon

#endif
