// orvacommon::PointStringNormalizer: shows a Point value as "x, y" ("0.5, 2") and reads typed
// coordinates back; bool false stands for an indeterminate point ("indeterminate") (type code
// 'norm' + 22).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_POINTSTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_POINTSTRINGNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class PointStringNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  PointStringNormalizer() = default;
  PointStringNormalizer(const PointStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_POINT_STRING; }

  /** "%g, %g" of a Point, "indeterminate" for bool false, unset for anything else. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** Point(x, y) of two comma-separated numbers, Point(x, 0) of one; bool false for a trimmed text
   *  beginning with "i" or "I"; unset for the empty text. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  PointStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
