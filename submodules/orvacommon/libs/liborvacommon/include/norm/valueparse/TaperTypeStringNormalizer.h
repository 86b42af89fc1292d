// orvacommon::TaperTypeStringNormalizer: shows the int32 taper type of a fader (0 "Default",
// 1 "Alternate") and reads a typed word back (type code 'norm' + 40).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_TAPERTYPESTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_TAPERTYPESTRINGNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class TaperTypeStringNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  TaperTypeStringNormalizer() = default;
  TaperTypeStringNormalizer(const TaperTypeStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_TAPER_TYPE_STRING; }

  /** "Default", "Alternate", "???" for another int32; unset for another value. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** 1 for a text holding "alt", else 0 for one holding "def" (any case); else unset. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** The int32 types 0 and 1, whatever maxCount; always success. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  TaperTypeStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
