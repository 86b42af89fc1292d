// orvacommon::IControlPointValueNormalizer: reference-counted converter between the raw value of a
// control point and what a user sees or edits (a position from 0.0 to 1.0, or a display text).
//
// Shared instances are handed out by the normalizer factories and only read; any thread may use
// them. Only the operations that control point values use are declared so far.
#ifndef ORVACOMMON_NORM_ICONTROLPOINTVALUENORMALIZER_H
#define ORVACOMMON_NORM_ICONTROLPOINTVALUENORMALIZER_H

#include "controlpoints/ControlPointValue.h"
#include "support/ZorbelSupport.h"
#include "util/RefCount.h"

namespace orvacommon {

class IControlPointValueNormalizer : public zorbel::RefCountable {
 public:
  /** Bit of the flags word: the value is a change relative to a current value. */
  static constexpr zorbel::uint32 kRelativeValueFlag = 1;

  /** Raw value to its normalized form (a float 0.0 .. 1.0 for the float normalizers). flags is
   *  read only. */
  virtual ControlPointValue Normalize(const ControlPointValue& raw, zorbel::uint32& flags) const = 0;
  /** Normalized form back to a raw value. flags is read only. */
  virtual ControlPointValue Denormalize(const ControlPointValue& normalized, zorbel::uint32& flags) const = 0;
};

}  // namespace orvacommon

#endif
