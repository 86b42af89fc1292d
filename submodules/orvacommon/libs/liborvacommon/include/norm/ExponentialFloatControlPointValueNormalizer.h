// orvacommon::ExponentialFloatControlPointValueNormalizer: maps the position range exponentially
// onto a positive raw range (type code 'norm' + 1), so that equal position steps multiply the raw
// value by equal factors: frequencies and similar quantities.
//
//   raw = minimum * (maximum / minimum) ^ ((position - low end) / (high end - low end))
//
// Both conversions work on float values only and always give floats. Normalize does not clamp
// (a raw value above the maximum gives a position above the high end; 0 and below give 0.0);
// Denormalize clamps to the range and does not round to decimal places. The range must be
// positive and the position range not empty; otherwise the curve is not finite and the results
// are what the floating-point arithmetic gives.
//
// Fixed once set up and shared read-only, like every float normalizer.
#ifndef ORVACOMMON_NORM_EXPONENTIALFLOATCONTROLPOINTVALUENORMALIZER_H
#define ORVACOMMON_NORM_EXPONENTIALFLOATCONTROLPOINTVALUENORMALIZER_H

#include "norm/FloatControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class ExponentialFloatControlPointValueNormalizer : public FloatControlPointValueNormalizer {
 public:
  ExponentialFloatControlPointValueNormalizer(const ControlPointValue& minimum, const ControlPointValue& maximum,
                                              float lowEnd = 0.0f, float highEnd = 1.0f);
  ExponentialFloatControlPointValueNormalizer(const ExponentialFloatControlPointValueNormalizer&) = default;

  /** The base's; on success the curve is derived again from the restored range. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;
  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_EXPONENTIAL_FLOAT; }
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;
  ExponentialFloatControlPointValueNormalizer* Clone() const override { return CloneOf(*this); }

  /** b = exp(ln(maximum / minimum) / (high end - low end)). */
  double GetBase() const { return mBase; }
  /** low end - ln(minimum) / ln(b). */
  double GetOffset() const { return mOffset; }

 private:
  void UpdateCurve();

  double mBase;
  double mOffset;
  double mLogOfBase;
};

}  // namespace orvacommon

#endif
