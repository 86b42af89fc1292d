// orvacommon::DecibelStringNormalizer: shows a float level in dB with a sign ("+3.0dB", "-10.5dB"),
// "-inf" at or below its minimum, and reads typed levels back: a number without a sign is a cut
// ("6" gives -6.0), and words pick the ends ("-inf", "min": the minimum; "max": the maximum;
// "zero": 0) (type code 'norm' + 28). A string normalizer with format "%+.01fdB" and range
// enforcement.
//
// Fixed at construction; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_DECIBELSTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_DECIBELSTRINGNORMALIZER_H

#include "norm/StringControlPointValueNormalizer.h"

namespace orvacommon {

class DecibelStringNormalizer : public StringControlPointValueNormalizer {
 public:
  /** Key -1. */
  DecibelStringNormalizer(float minimum, float maximum);
  DecibelStringNormalizer(const DecibelStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_DECIBEL_STRING; }

  /** "-inf" for an absolute level at or below the minimum, else the string normalizer's text. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** For an absolute level, a trimmed text holding "i" or "n" gives the minimum, "z" 0.0, "x" the
   *  maximum (tested in this order, any case), and a number without a sign is negated; then the
   *  string normalizer reads it into the range. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Of 20, 15, 10, 5, 0, -5, -10, -15, -20, -25, -30, -35, -45, -60, -90 dB, the first maxCount
   *  are examined and those not above the maximum (rounded) appended as floats. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  DecibelStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
