// orvacommon::MakeupGainDecibelStringNormalizer: shows the float make-up gain of a dynamics
// processor in dB ("+12.0dB", "-inf" at or below -90) and reads typed gains back within -90 to
// +50 dB, a positive number typed without "+" counting as a cut (type code 'norm' + 29). A string
// normalizer with format "%+.01fdB" over -100 to 100.
//
// Fixed at construction; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_MAKEUPGAINDECIBELSTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_MAKEUPGAINDECIBELSTRINGNORMALIZER_H

#include "norm/StringControlPointValueNormalizer.h"

namespace orvacommon {

class MakeupGainDecibelStringNormalizer : public StringControlPointValueNormalizer {
 public:
  /** Key -1. */
  MakeupGainDecibelStringNormalizer();
  MakeupGainDecibelStringNormalizer(const MakeupGainDecibelStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_MAKEUP_GAIN_DECIBEL_STRING; }

  /** "-inf" at or below -90 dB (whatever the flags), else the string normalizer's text. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** A text holding "i" (any case) gives -90.0. Otherwise the string normalizer's number; for an
   *  absolute gain, a positive one whose text has no "+" is negated and the gain kept within
   *  -90..50. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  MakeupGainDecibelStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
