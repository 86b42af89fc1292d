// orvacommon::EQGainDisplayNormalizer: shows the float gain of an EQ band in dB with a sign
// ("+3.0", "-12.5") and reads typed gains back, a number typed without a sign counting as a cut
// (type code 'norm' + 11 for the wide range of -18 to 18 dB, 'norm' + 54 for the narrow range of
// -15 to 15 dB; the range shows only in the type code).
//
// Fixed at construction; a shared instance may be used from any thread.
//
//   EQGainDisplayNormalizer gain(false);
//   gain.Denormalize(ControlPointValue("3"), flags);    // -3.0f
//   gain.Denormalize(ControlPointValue("+3"), flags);   // 3.0f
#ifndef ORVACOMMON_NORM_DISPLAY_EQGAINDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_EQGAINDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class EQGainDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  explicit EQGainDisplayNormalizer(bool narrow) : mNarrow(narrow) {}
  EQGainDisplayNormalizer(const EQGainDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override {
    return mNarrow ? NORMALIZER_TYPE_EQ_GAIN_DISPLAY_NARROW : NORMALIZER_TYPE_EQ_GAIN_DISPLAY;
  }

  /** A float printed with "%+.01f"; anything else the empty text. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The text (untrimmed) read as a number; without the relative flag a positive number whose text
   *  does not begin with "+" is negated. Clamped to the range (relative: twice its span). The empty
   *  text gives unset. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** The floats -15, -10, -5, 0, 5, 10, 15, whatever maxCount and range. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  EQGainDisplayNormalizer* Clone() const override { return CloneOf(*this); }

  bool IsNarrow() const { return mNarrow; }

 private:
  bool mNarrow;
};

}  // namespace orvacommon

#endif
