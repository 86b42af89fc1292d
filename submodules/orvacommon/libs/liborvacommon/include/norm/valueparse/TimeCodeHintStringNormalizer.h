// orvacommon::TimeCodeHintStringNormalizer: shows the int32 time-code hint of a clock input (a
// rate code in bits 0-7, 1 = 29.97 and 2 = 30 frames per second, and a drop code in bits 8-15,
// 1 = drop frame and 2 = non-drop) as "29.97 drop" or "30 non-drop", and reads such words back
// (type code 'norm' + 34).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_TIMECODEHINTSTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_TIMECODEHINTSTRINGNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class TimeCodeHintStringNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  TimeCodeHintStringNormalizer() = default;
  TimeCodeHintStringNormalizer(const TimeCodeHintStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_TIME_CODE_HINT_STRING; }

  /** The rate words ("29.97 ", "30 ") followed by the drop words ("drop", "non-drop"), each empty
   *  for an unknown code; unset for a value that is not an int32. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** Rate 2 for a text holding "30", else 1 for "29"; drop 2 for an "n", else 1 for a "d" (any
   *  case); 0 where nothing says. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  TimeCodeHintStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
