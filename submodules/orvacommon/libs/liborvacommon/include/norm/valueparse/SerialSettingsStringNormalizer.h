// orvacommon::SerialSettingsStringNormalizer: the settings of a serial line, a string of baud
// rate, frame and flow control, kept in its short form in the system ("38400,8N1,H") and shown in
// its long form ("38400, 8N1, Hardware"). Both directions put the text into canonical form: the
// nearest standard rate, a valid frame and a known flow control (type code 'norm' + 38).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_SERIALSETTINGSSTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_SERIALSETTINGSSTRINGNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

/** The canonical form of a serial-settings text (the empty text stays empty): the baud (38400 when
 *  missing) as the nearest of 1200 .. 230400 (the lower on a tie), the frame as data bits 7 or 8,
 *  parity N, O or E and stop bits 1 or 2 (missing: 8N1), the flow control H, N or S (else H);
 *  longForm gives ", " between the fields and the flow control's word ("Hardware", "None",
 *  "Software"). */
zorbel::String CanonicalSerialSettingsString(const zorbel::String& text, bool longForm);

class SerialSettingsStringNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  SerialSettingsStringNormalizer() = default;
  SerialSettingsStringNormalizer(const SerialSettingsStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_SERIAL_SETTINGS_STRING; }

  /** The long form of the string (a value without a string: the empty text). */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The short form of the typed text. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  SerialSettingsStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
