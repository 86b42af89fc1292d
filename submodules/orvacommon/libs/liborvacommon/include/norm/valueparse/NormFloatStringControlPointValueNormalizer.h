// orvacommon::NormFloatStringControlPointValueNormalizer: shows a float fraction through a string
// normalizer's format (as a percentage with a scale of 100: "45.00%"), bool false standing for an
// indeterminate fraction ("indeterminate"), and reads typed fractions back (type code 'norm' + 58).
//
// Set up once (format, range, scale) and then only read: a shared instance may be used from any
// thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_NORMFLOATSTRINGCONTROLPOINTVALUENORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_NORMFLOATSTRINGCONTROLPOINTVALUENORMALIZER_H

#include "norm/StringControlPointValueNormalizer.h"

namespace orvacommon {

class NormFloatStringControlPointValueNormalizer : public StringControlPointValueNormalizer {
 public:
  /** Key -1; range enforcement on. */
  NormFloatStringControlPointValueNormalizer(const zorbel::String& format, const ControlPointValue& minimum,
                                             const ControlPointValue& maximum)
      : StringControlPointValueNormalizer(format, minimum, maximum) {}
  NormFloatStringControlPointValueNormalizer(const NormFloatStringControlPointValueNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_NORM_FLOAT_STRING; }

  /** "indeterminate" for bool false, the string normalizer's text for a float, unset otherwise. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** Bool false for a trimmed text beginning with "i" or "I", unset for the empty text, else the
   *  string normalizer's number. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  NormFloatStringControlPointValueNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
