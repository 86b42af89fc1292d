// orvacommon::LogarithmicFloatControlPointValueNormalizer: the float normalizer whose position
// grows with 10 to the power of the raw value divided by a log scale k (type code 'norm' + 2).
// With k = 80 over a decibel range this is the fader curve of the level normalizers (-90 to +10
// dB puts 0 dB at about 0.735).
//
//   position = (10^(x / k) - A) / (B - A),   A = 10^(minimum / k),  B = 10^(maximum / k)
//
// Only the curve differs from the linear normalizer: quantum, clamping, decimal places and the
// result type are the base's. Fixed once set up and shared read-only.
#ifndef ORVACOMMON_NORM_LOGARITHMICFLOATCONTROLPOINTVALUENORMALIZER_H
#define ORVACOMMON_NORM_LOGARITHMICFLOATCONTROLPOINTVALUENORMALIZER_H

#include "norm/FloatControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class LogarithmicFloatControlPointValueNormalizer : public FloatControlPointValueNormalizer {
 public:
  /** The log scale of the level normalizers; not archived when in use. */
  static constexpr float kDefaultLogScale = 80.0f;

  LogarithmicFloatControlPointValueNormalizer(float logScale, const ControlPointValue& minimum,
                                              const ControlPointValue& maximum, float lowEnd = 0.0f,
                                              float highEnd = 1.0f);
  LogarithmicFloatControlPointValueNormalizer(const LogarithmicFloatControlPointValueNormalizer&) = default;

  /** The base archive, plus "lf_ls" (the log scale) when it is not 80. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** The base's; on success the log scale is "lf_ls" (80 when missing) and the powers are derived
   *  again. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;
  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_LOGARITHMIC_FLOAT; }
  /** The base's checksum plus that of the log scale. */
  zorbel::uint32 CalculateChecksum() const override;
  LogarithmicFloatControlPointValueNormalizer* Clone() const override { return CloneOf(*this); }

  /** 0 when the two powers are equal. */
  float FractionToPosition(float fraction) const override;
  /** 0 when minimum and maximum are equal. */
  float PositionToFraction(float position) const override;

  float GetLogScale() const { return mLogScale; }

 private:
  void UpdatePowers();

  float mLn10;       // ln 10 in single precision, as the inverse curve uses it
  float mLogScale;   // k
  float mLowPower;   // A
  float mHighPower;  // B
};

}  // namespace orvacommon

#endif
