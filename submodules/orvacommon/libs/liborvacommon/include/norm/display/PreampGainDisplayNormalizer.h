// orvacommon::PreampGainDisplayNormalizer: shows the float gain of an input preamp as a whole
// number of dB with its unit ("45dBu") and reads a typed gain back, clamped to the preamp's 10 to
// 65 dB (type code 'norm' + 25, shared with PreampGainNormalizer so that each reads the other's
// archive).
//
// Fixed at construction; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_PREAMPGAINDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_PREAMPGAINDISPLAYNORMALIZER_H

#include "norm/NormalizerTypeCodes.h"
#include "norm/display/UnitSuffixDisplayNormalizer.h"

namespace orvacommon {

class PreampGainDisplayNormalizer : public UnitSuffixDisplayNormalizer {
 public:
  /** The suffix is copied. Key -1. */
  explicit PreampGainDisplayNormalizer(const char* suffix) : UnitSuffixDisplayNormalizer(suffix) {}
  PreampGainDisplayNormalizer(const PreampGainDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_PREAMP_GAIN; }

  /** Unset when the untrimmed text begins with "n" or "N"; otherwise the trimmed text read as a
   *  whole number, as a float clamped to 10..65 (the flags play no part). */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Success (text unchanged) for "."; "Unimplemented" for any other key. */
  zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const override;

  PreampGainDisplayNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
