// orvacommon::WaitFadeDisplayNormalizer: shows an int32 wait or fade time in milliseconds as
// seconds with hundredths ("1.23"), in the short form as whole seconds from ten seconds on ("12"),
// and reads typed seconds back within 0 to 999.99 s (type code 'norm' + 13).
//
// Fixed at construction; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_WAITFADEDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_WAITFADEDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class WaitFadeDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  explicit WaitFadeDisplayNormalizer(bool shortForm) : mShortForm(shortForm) {}
  WaitFadeDisplayNormalizer(const WaitFadeDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_WAIT_FADE_DISPLAY; }

  /** Seconds and hundredths (truncated) of the int32 milliseconds (another value counts as 0);
   *  whole seconds in the short form from 10 s on. A negative time shows "-" and its magnitude. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The number at the start of the text times 1000, rounded to int32 milliseconds and clamped
   *  to 0..999990 (relative: plus and minus that); the empty text gives 0. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Appends a first "."; "Error" for any other key. */
  zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const override;

  /** The int32 times 0, 10, 50, 100, 200, 500, 1000 and 5000 ms, the first maxCount of them. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  WaitFadeDisplayNormalizer* Clone() const override { return CloneOf(*this); }

  bool IsShortForm() const { return mShortForm; }

 private:
  bool mShortForm;
};

}  // namespace orvacommon

#endif
