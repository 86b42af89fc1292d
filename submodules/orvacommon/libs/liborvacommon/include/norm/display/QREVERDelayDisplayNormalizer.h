// orvacommon::QREVERDelayDisplayNormalizer: shows an int64 delay of the room-acoustics processor
// in nanoseconds as milliseconds with five decimals ("1.50000") and reads typed milliseconds back,
// within the processor's 0 to 682656250 ns (65535 samples at 96 kHz) (type code 'norm' + 10).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_QREVERDELAYDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_QREVERDELAYDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class QREVERDelayDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  QREVERDelayDisplayNormalizer() = default;
  QREVERDelayDisplayNormalizer(const QREVERDelayDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_QREVER_DELAY_DISPLAY; }

  /** "%.05f" of an int64 divided by 1000000; the empty text for another value. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The number at the start of the text times 1000000, truncated to an int64 and clamped to the
   *  processor's range (relative: plus and minus it). Unset for the empty text. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Appends a first "."; "Error" for any other key. */
  zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const override;

  QREVERDelayDisplayNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
