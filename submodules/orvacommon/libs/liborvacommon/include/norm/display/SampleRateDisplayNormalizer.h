// orvacommon::SampleRateDisplayNormalizer: shows an int32 sample rate in hertz in kilohertz,
// rounded ("44 kHz") or in the decimal form to hundredths ("44.10"), and reads typed kilohertz
// back: the rounded form as the nearest of the rates a system runs at (48, 64, 96, 192 kHz), the
// decimal form as typed (type code 'norm' + 50, key 73).
//
// Fixed at construction; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_SAMPLERATEDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_SAMPLERATEDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class SampleRateDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** The value category of sample rates, the key of every instance. */
  static constexpr zorbel::int32 kSampleRateKey = 73;

  /** Key 73. */
  explicit SampleRateDisplayNormalizer(bool decimal) : mDecimal(decimal) { SetKey(kSampleRateKey); }
  SampleRateDisplayNormalizer(const SampleRateDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_SAMPLE_RATE_DISPLAY; }

  /** "%u.%.02u" (decimal) or "%i kHz" of an int32 rate from 0 up; the empty text for a negative
   *  rate and another value. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The whole kilohertz at the start of the text (untrimmed), in hertz: the nearest supported
   *  rate (the lower one on a tie), or in the decimal form plus up to three digits after the first
   *  "." as a fraction of a kilohertz. Unset for the empty text. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** In the decimal form, appends a first "."; "Error" for any other key and in the rounded form. */
  zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const override;

  /** The int32 rates 48000, 64000, 96000, 192000, until the list holds maxCount values. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  SampleRateDisplayNormalizer* Clone() const override { return CloneOf(*this); }

  bool IsDecimal() const { return mDecimal; }

 private:
  bool mDecimal;
};

}  // namespace orvacommon

#endif
