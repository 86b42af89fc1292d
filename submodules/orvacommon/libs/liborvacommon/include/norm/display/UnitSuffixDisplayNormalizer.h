// orvacommon::UnitSuffixDisplayNormalizer: the shared part of the display normalizers that show a
// float as a whole number followed by a unit ("45dBu", "16dB"): the suffix, which the instance
// keeps as its own copy (the caller's text may go away at once), and the display text. The preamp
// gain and analog scale display normalizers derive from it and read typed text their own way.
//
// Fixed at construction; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_UNITSUFFIXDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_UNITSUFFIXDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"

namespace orvacommon {

class UnitSuffixDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** A float printed with "%.0f" followed directly by the suffix; anything else "N/A". */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;

  /** The unit text shown after the number ("" for none). */
  const zorbel::String& GetSuffix() const { return mSuffix; }

 protected:
  /** A null suffix counts as the empty one. Key -1. */
  explicit UnitSuffixDisplayNormalizer(const char* suffix) : mSuffix(suffix) {}
  UnitSuffixDisplayNormalizer(const UnitSuffixDisplayNormalizer&) = default;

  /** True when the text names no value ("n/a", "none"): its first character is "n" or "N". */
  static bool NamesNoValue(const zorbel::String& text);

 private:
  zorbel::String mSuffix;
};

}  // namespace orvacommon

#endif
