// orvacommon::CategoryControlPointValueNormalizer: shows an int32 keyword token (the 16-bit
// address token, sign-extended: Input is -32758) as the keyword's name and reads a typed keyword
// name back, in any case (type code 'norm' + 23). Names come from the default address translator.
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_CATEGORYCONTROLPOINTVALUENORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_CATEGORYCONTROLPOINTVALUENORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class CategoryControlPointValueNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  CategoryControlPointValueNormalizer() = default;
  CategoryControlPointValueNormalizer(const CategoryControlPointValueNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_CATEGORY; }

  /** The keyword name of an int32 token (another value counts as 0); unset when it names none. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The sign-extended int32 token of the trimmed keyword name; unset when it is none. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  CategoryControlPointValueNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
